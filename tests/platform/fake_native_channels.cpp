/*
 * Stands in for the native side: records what is called, answers with preset results and lets a
 * test call the registered handler.
 */
#include "fake_native_channels.h"

FakeMethodChannel::FakeMethodChannel(QString name)
    : m_name(std::move(name))
{
}

QCoro::Task<Json> FakeMethodChannel::invokeMethod(QString method, Json arguments)
{
    // Recorded before the failure check, so a call that throws is still counted.
    calls.push_back({method, arguments});
    if (failure)
        throw *failure;
    co_return answer;
}

Json FakeMethodChannel::callFromNative(const QString &method, const Json &argument)
{
    if (!m_handler)
        throw MethodChannelError(QStringLiteral("no_handler"), method);
    return m_handler(method, argument);
}

FakeNativeChannels::FakeNativeChannels(bool withMessageChannel)
    : messages(withMessageChannel ? std::make_shared<FakeMessageChannel>() : nullptr)
{
}

std::shared_ptr<MessageChannel> FakeNativeChannels::messageChannel(const QString &name)
{
    messageChannelNames << name;
    return messages;
}

std::shared_ptr<FakeMethodChannel> FakeNativeChannels::method(const QString &name)
{
    // A new name first yields a null entry, filled below; later lookups return the same channel,
    // handler included.
    std::shared_ptr<FakeMethodChannel> &channel = m_methods[name];
    if (!channel)
        channel = std::make_shared<FakeMethodChannel>(name);
    return channel;
}
