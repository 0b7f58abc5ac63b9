#pragma once

#include <QString>

// Where the main window's event service sends the usage events that tool windows pass on. The
// usage log registers it in the main window.
class IUsageLogSink {
public:
    static constexpr const char *serviceName = "IUsageLogSink";
    virtual ~IUsageLogSink() = default;
    virtual void send(const QString &event, const QString &value) = 0;
};
