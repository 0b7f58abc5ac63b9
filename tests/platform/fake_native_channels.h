#pragma once

#include "platform/message_channel.h"
#include "platform/method_channel.h"
#include "platform/native_channels.h"

#include <QHash>
#include <QStringList>

#include <optional>
#include <vector>

// A native side the test plays: records the program's calls, answers or fails as scripted, and
// calls into the program.
class FakeMethodChannel : public MethodChannel {
public:
    struct Call {
        QString method;
        Json arguments;
    };

    explicit FakeMethodChannel(QString name);

    QString name() const override { return m_name; }
    QCoro::Task<Json> invokeMethod(QString method, Json arguments) override;
    void setMethodCallHandler(CallHandler handler) override { m_handler = std::move(handler); }

    // A call from the native side; the program's failure answer comes back as MethodChannelError.
    Json callFromNative(const QString &method, const Json &argument);
    bool hasHandler() const { return bool(m_handler); }

    std::vector<Call> calls;
    Json answer;
    std::optional<MethodChannelError> failure;

private:
    QString m_name;
    CallHandler m_handler;
};

class FakeMessageChannel : public MessageChannel {
public:
    void send(const QString &message) override { sent << message; }
    QStringList sent;
};

// Method channels made on request; a message channel only when the test wants one.
class FakeNativeChannels : public NativeChannels {
public:
    explicit FakeNativeChannels(bool withMessageChannel = true);

    std::shared_ptr<MethodChannel> methodChannel(const QString &name) override { return method(name); }
    std::shared_ptr<MessageChannel> messageChannel(const QString &name) override;

    std::shared_ptr<FakeMethodChannel> method(const QString &name);
    // Null without a message channel.
    std::shared_ptr<FakeMessageChannel> messages;
    QStringList messageChannelNames;

private:
    QHash<QString, std::shared_ptr<FakeMethodChannel>> m_methods;
};
