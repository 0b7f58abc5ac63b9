#include "app/engine_window_link.h"

#include "core/error_guard.h"
#include "core/json.h"
#include "core/log_x.h"
#include "fleet/window_fleet.h"
#include "photoshop/grpc_window_channel.h"

EngineWindowLink::EngineWindowLink(std::shared_ptr<GrpcWindowChannel> channel)
    : m_channel(std::move(channel))
{
}

QCoro::Task<bool> EngineWindowLink::checkAIIsGenerating()
{
    const std::shared_ptr<GrpcWindowChannel> channel = m_channel;
    co_return co_await channel->checkAIIsGenerating();
}

void EngineWindowLink::sendAliLog(const QString &event, const QString &value)
{
    m_channel->sendAliLog(event, value);
}

void EngineWindowLink::callWindow(int windowId, const QString &method, const Json &args)
{
    ErrorGuard::spawn("window call", [windowId, method, args]() -> QCoro::Task<> {
        try {
            co_await WindowFleet::invokeMethod(windowId, method, args);
        } catch (...) {
            // A window that is not open does not get the call; that is no failure of this one.
            LogX::d(QStringLiteral("窗口 %1 未收到 %2：").arg(windowId).arg(method) + ErrorGuard::describeCurrentException());
        }
    });
}
