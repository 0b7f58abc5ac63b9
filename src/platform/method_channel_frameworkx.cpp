/*
 * Each operation becomes one method call with an object of arguments, and its answer is checked
 * for type before use. A MethodChannelError from the channel passes through to the awaiting
 * caller.
 */
#include "platform/method_channel_frameworkx.h"

#include "core/safe_convert.h"
#include "platform/method_channel.h"

MethodChannelFrameworkx::MethodChannelFrameworkx(std::shared_ptr<MethodChannel> channel)
    : m_channel(std::move(channel))
{
}

QCoro::Task<std::optional<QString>> MethodChannelFrameworkx::launchApplication(QString path)
{
    // A copy: the channel outlives the call whatever becomes of this object.
    const std::shared_ptr<MethodChannel> channel = m_channel;
    Json arguments = Json::object();
    arguments["path"] = SafeConvert::utf8(path);
    const Json answer = co_await channel->invokeMethod(QStringLiteral("launchApplication"), std::move(arguments));
    if (!answer.is_string())
        co_return std::nullopt;
    co_return SafeConvert::toString(answer);
}

QCoro::Task<bool> MethodChannelFrameworkx::isProcessRunning()
{
    // Held locally for the same reason as in launchApplication().
    const std::shared_ptr<MethodChannel> channel = m_channel;
    Json arguments = Json::object();
    arguments["package"] = "package";
    const Json answer = co_await channel->invokeMethod(QStringLiteral("isProcessRunning"), std::move(arguments));
    // Only the text "1" means running; a number 1, a true or a null all give false.
    co_return answer.is_string() && answer.get<std::string>() == "1";
}
