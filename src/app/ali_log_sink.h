#pragma once

#include "photoshop/i_usage_log_sink.h"

#include <memory>

class AliLog;

// The usage events of tool windows, sent through the main window's usage log.
class AliLogSink : public IUsageLogSink {
public:
    explicit AliLogSink(std::shared_ptr<AliLog> log);

    void send(const QString &event, const QString &value) override;

private:
    std::shared_ptr<AliLog> m_log;
};
