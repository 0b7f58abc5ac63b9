/*
 * Sends a prompt window's requests to two replaceable sources and its window calls straight to
 * MultiWindowTools. Either source may be empty: the category list is then empty and the log event
 * is dropped.
 */
#include "app/prompt_window_link.h"

#include "core/json.h"
#include "fleet/multi_window_tools.h"
#include "photoshop/grpc_window_channel.h"

PromptWindowLink::PromptWindowLink(Sources sources)
    : m_sources(std::move(sources))
{
}

std::shared_ptr<PromptWindowLink> PromptWindowLink::overChannel(std::shared_ptr<GrpcWindowChannel> channel)
{
    Sources sources;
    // Both closures share ownership of the channel. A coroutine lambda's captures live in the
    // closure and not in its frame, so the closure has to outlast the wait; getPromptTypeList()
    // sees to that.
    sources.categories = [channel]() -> QCoro::Task<QList<PromptTypeItem>> { co_return co_await channel->getPromptTypeList(); };
    sources.log = [channel](const QString &event, const QString &value) { channel->sendAliLog(event, value); };
    return std::make_shared<PromptWindowLink>(std::move(sources));
}

QCoro::Task<QList<PromptTypeItem>> PromptWindowLink::getPromptTypeList()
{
    // A copy: the source stays alive while its answer is awaited.
    const auto source = m_sources.categories;
    if (!source)
        co_return QList<PromptTypeItem>{};
    // Not in a conditional expression: GCC 12 destroys a list awaited there twice.
    co_return co_await source();
}

void PromptWindowLink::sendAliLog(const QString &event, const QString &value)
{
    if (m_sources.log)
        m_sources.log(event, value);
}

void PromptWindowLink::callWindow(int windowId, const QString &method, const Json &args)
{
    MultiWindowTools::callWindow(windowId, method, args);
}
