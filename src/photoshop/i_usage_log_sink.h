#pragma once

#include <QString>

// Where the main window's event service sends the usage events that tool windows pass on: the
// main window's usage log.
class IUsageLogSink {
public:
    virtual ~IUsageLogSink() = default;
    virtual void send(const QString &event, const QString &value) = 0;
};
