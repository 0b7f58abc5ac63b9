#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>

class AbsBridgeCaller;
class MessageChannel;
class MethodChannel;
class NativeChannels;

// Called with the reply text of a bridge message.
using BridgeCallback = std::function<void(const QString &reply)>;

// The program's end of the native bridge: messages go out on "BRIDGE_MESSAGE_CHANNEL" with the id
// of a callback; the native side calls back on "BRIDGE_METHOD_CHANNEL", either with a named event
// (handed to the bridge caller) or with a reply, "<callback id>#<reply>".
// Lives on the UI thread, as its channels' calls do.
class PlatformMessenger {
public:
    static constexpr const char *messageChannelName = "BRIDGE_MESSAGE_CHANNEL";
    static constexpr const char *methodChannelName = "BRIDGE_METHOD_CHANNEL";

    // Takes the channels and installs its handler of incoming calls at once.
    PlatformMessenger(NativeChannels &channels, std::shared_ptr<AbsBridgeCaller> caller);
    ~PlatformMessenger();
    PlatformMessenger(const PlatformMessenger &) = delete;
    PlatformMessenger &operator=(const PlatformMessenger &) = delete;

    // Registers `callback` under a new id and sends the operation with its parameters (JSON text).
    // Without a message channel nothing is sent; the callback stays registered all the same.
    void send(const QString &operation, const QString &params, BridgeCallback callback);

    // An incoming call: a named event of the caller, or a reply to a registered callback.
    void handleResp(const QString &method, const QString &argument);

    // The JSON escapes of the native side's texts undone: \" \\ \/ \n \r \t and \uXXXX; any other
    // backslash stays.
    static QString unescape(const QString &text);

    // The ids of the callbacks waiting for a reply.
    QStringList pendingCallbacks() const;

private:
    std::shared_ptr<AbsBridgeCaller> m_caller;
    std::shared_ptr<MessageChannel> m_messages;
    std::shared_ptr<MethodChannel> m_methods;
    std::map<QString, BridgeCallback> m_callbacks;
    // Ids whose callbacks stay registered after a reply; nothing adds to it yet.
    QStringList m_keptCallbacks;
    int m_counter = 0;
};
