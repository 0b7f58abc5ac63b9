/*
 * Forwards each event unchanged to the log, which must not be null.
 */
#include "app/ali_log_sink.h"

#include "net/ali_log.h"

AliLogSink::AliLogSink(std::shared_ptr<AliLog> log)
    : m_log(std::move(log))
{
}

void AliLogSink::send(const QString &event, const QString &value)
{
    m_log->Send(event, value);
}
