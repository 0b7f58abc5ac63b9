/*
 * Passes an engine window's question and log entries to two replaceable functions, either of which
 * may be empty, and sends calls to other windows straight to MultiWindowTools.
 */
#include "app/engine_window_link.h"

#include "core/json.h"
#include "fleet/multi_window_tools.h"
#include "photoshop/grpc_window_channel.h"

EngineWindowLink::EngineWindowLink(Sources sources)
    : m_sources(std::move(sources))
{
}

std::shared_ptr<EngineWindowLink> EngineWindowLink::overChannel(std::shared_ptr<GrpcWindowChannel> channel)
{
    Sources sources;
    // Both lambdas hold their own reference to the channel, so it lives at least as long as the
    // link.
    sources.isGenerating = [channel]() -> QCoro::Task<bool> { co_return co_await channel->checkAIIsGenerating(); };
    sources.log = [channel](const QString &event, const QString &value) { channel->sendAliLog(event, value); };
    return std::make_shared<EngineWindowLink>(std::move(sources));
}

QCoro::Task<bool> EngineWindowLink::checkAIIsGenerating()
{
    // A copy: the source stays alive while its answer is awaited.
    const auto source = m_sources.isGenerating;
    // Without a source the window counts as not generating.
    co_return source ? co_await source() : false;
}

void EngineWindowLink::sendAliLog(const QString &event, const QString &value)
{
    if (m_sources.log)
        m_sources.log(event, value);
}

void EngineWindowLink::callWindow(int windowId, const QString &method, const Json &args)
{
    MultiWindowTools::callWindow(windowId, method, args);
}
