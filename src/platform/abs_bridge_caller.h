#pragma once

#include <QString>

// The handler of the named events the native side calls into the program on the bridge.
class AbsBridgeCaller {
public:
    virtual ~AbsBridgeCaller() = default;

    // Whether `method` is one of this handler's events; when it is, it is handled here and now.
    virtual bool hasCaller(const QString &method, const QString &text) = 0;
    virtual void handleResp(const QString &method, const QString &text) = 0;
};
