/*
 * Pairs outgoing bridge messages with their replies. send stores a callback under a fresh id and
 * puts that id in the message; the native side answers through the method channel, whose handler
 * passes the text to handleResp. There the bridge caller has first claim, and only a call it
 * declines is read as an id and a reply and matched against m_callbacks.
 */
#include "platform/platform_messenger.h"

#include "core/safe_convert.h"
#include "core/timer_service.h"
#include "platform/abs_bridge_caller.h"
#include "platform/message.h"
#include "platform/message_channel.h"
#include "platform/method_channel.h"
#include "platform/native_channels.h"

namespace {

int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

} // namespace

PlatformMessenger::PlatformMessenger(NativeChannels &channels, std::shared_ptr<AbsBridgeCaller> caller)
    : m_caller(std::move(caller))
    , m_messages(channels.messageChannel(QString::fromLatin1(messageChannelName)))
    , m_methods(channels.methodChannel(QString::fromLatin1(methodChannelName)))
{
    if (!m_methods)
        return;
    m_methods->setMethodCallHandler([this](const QString &method, const Json &argument) -> Json {
        if (!argument.is_string())
            throw MethodChannelError(QStringLiteral("type_error"),
                                     QStringLiteral("the argument of %1 is not a text").arg(method));
        handleResp(method, SafeConvert::toString(argument));
        return Json();
    });
}

PlatformMessenger::~PlatformMessenger()
{
    // The handler captures this object, while the channel is shared and may live longer; left
    // installed, it would call through a dangling pointer.
    if (m_methods)
        m_methods->setMethodCallHandler({});
}

void PlatformMessenger::send(const QString &operation, const QString &params, BridgeCallback callback)
{
    ++m_counter;
    // The counter keeps ids apart when two sends fall in the same millisecond:
    // launchSystemH5_5000_1, then launchSystemH5_5000_2. An operation must not contain '#',
    // because handleResp cuts the id at the first one.
    const QString id = operation + QLatin1Char('_') + QString::number(TimerService::instance().nowMs())
                       + QLatin1Char('_') + QString::number(m_counter);
    // Stored before sending, so a reply that arrives during the send finds it.
    m_callbacks[id] = std::move(callback);
    Message message;
    message.callNativeMethod = operation;
    message.nativeCallbackMethod = {id};
    message.callParams = params;
    if (m_messages)
        m_messages->send(QString::fromStdString(message.toJson().dump()));
}

void PlatformMessenger::handleResp(const QString &method, const QString &argument)
{
    const QString text = argument.isEmpty() ? argument : unescape(argument);
    if (m_caller && m_caller->hasCaller(method, text))
        return;
    // The raw argument is split, and only the reply part is unescaped afterwards. From "a_5_1#x#y"
    // come the id "a_5_1" and the reply "x#y".
    const qsizetype hash = argument.indexOf(QLatin1Char('#'));
    if (hash < 0)
        return;
    const QString id = argument.left(hash);
    const auto found = m_callbacks.find(id);
    if (found == m_callbacks.end())
        return;
    QString reply = argument.mid(hash + 1);
    // A bare null reaches the callback as an empty text.
    if (reply == QLatin1String("null"))
        reply.clear();
    reply = unescape(reply);
    // Taken out before the call: a callback may send again, or reply to itself.
    BridgeCallback callback = found->second;
    if (!m_keptCallbacks.contains(id))
        m_callbacks.erase(found);
    if (callback)
        callback(reply);
}

QString PlatformMessenger::unescape(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != QLatin1Char('\\') || i + 1 >= text.size()) {
            out += c;
            continue;
        }
        const QChar next = text[i + 1];
        switch (next.unicode()) {
        case '"':
        case '\\':
        case '/':
            out += next;
            ++i;
            continue;
        case 'n':
            out += QLatin1Char('\n');
            ++i;
            continue;
        case 'r':
            out += QLatin1Char('\r');
            ++i;
            continue;
        case 't':
            out += QLatin1Char('\t');
            ++i;
            continue;
        case 'u':
            if (i + 5 < text.size()) {
                int value = 0;
                bool hex = true;
                for (int k = 0; k < 4 && hex; ++k) {
                    const int digit = hexValue(text[i + 2 + k]);
                    hex = digit >= 0;
                    value = value * 16 + digit;
                }
                if (hex) {
                    out += QChar(char16_t(value));
                    i += 5;
                    continue;
                }
            }
            break;
        default:
            break;
        }
        out += c;
    }
    return out;
}

QStringList PlatformMessenger::pendingCallbacks() const
{
    QStringList ids;
    for (const auto &[id, callback] : m_callbacks)
        ids << id;
    return ids;
}
