/*
 * Stores a handler but has nothing that would call it; calls out end in an exception.
 */
#include "platform/silent_method_channel.h"

SilentMethodChannel::SilentMethodChannel(QString name)
    : m_name(std::move(name))
{
}

QCoro::Task<Json> SilentMethodChannel::invokeMethod(QString method, Json)
{
    throw MethodChannelError(QStringLiteral("unavailable"),
                             QStringLiteral("no native side takes %1 on %2").arg(method, m_name));
    // The co_return makes this a coroutine, so the exception travels in the task.
    co_return Json();
}

void SilentMethodChannel::setMethodCallHandler(CallHandler handler)
{
    m_handler = std::move(handler);
}
