#include "app/engine_window_link.h"

#include "core/error_guard.h"
#include "core/json.h"
#include "core/log_x.h"
#include "fleet/window_fleet.h"
#include "photoshop/grpc_window_channel.h"

EngineWindowLink::EngineWindowLink(Sources sources)
    : m_sources(std::move(sources))
{
}

std::shared_ptr<EngineWindowLink> EngineWindowLink::overChannel(std::shared_ptr<GrpcWindowChannel> channel)
{
    Sources sources;
    sources.isGenerating = [channel]() -> QCoro::Task<bool> { co_return co_await channel->checkAIIsGenerating(); };
    sources.log = [channel](const QString &event, const QString &value) { channel->sendAliLog(event, value); };
    return std::make_shared<EngineWindowLink>(std::move(sources));
}

QCoro::Task<bool> EngineWindowLink::checkAIIsGenerating()
{
    // A copy: the source stays alive while its answer is awaited.
    const auto source = m_sources.isGenerating;
    co_return source ? co_await source() : false;
}

void EngineWindowLink::sendAliLog(const QString &event, const QString &value)
{
    if (m_sources.log)
        m_sources.log(event, value);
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
