/*
 * Answers a channel's calls through the process-wide hot key service and hands that service's key
 * events to the channel's handler. "register" and "probe" both turn their arguments into a
 * SystemHotKey with hotKeyOf before the service is asked; "unregisterAll" reads none. Refused
 * arguments and unknown methods leave as MethodChannelError, while a combination that cannot be
 * held is an ordinary answer. Events are forwarded only while a handler is set.
 */
#include "platform/chord_relay_channel.h"

#include "platform/global_hotkey_service.h"
#include "platform/key_code_parser.h"
#include "platform/key_modifier_parser.h"

#include <stdexcept>

namespace {

// Absent or wrongly typed entries keep the defaults of SystemHotKey, and modifiers that are not
// strings are skipped. What fails is an argument that is no object, or a name the parsers reject.
SystemHotKey hotKeyOf(const Json &arguments)
{
    if (!arguments.is_object())
        throw MethodChannelError(QStringLiteral("bad_arguments"), QStringLiteral("register takes a map"));
    SystemHotKey hotKey;
    try {
        const Json identifier = arguments.value("identifier", Json());
        if (identifier.is_string())
            hotKey.identifier = QString::fromStdString(identifier.get<std::string>());
        const Json key = arguments.value("keyCode", Json());
        if (key.is_string())
            hotKey.key = KeyCodeParser::parse(QString::fromStdString(key.get<std::string>()));
        const Json modifiers = arguments.value("modifiers", Json::array());
        if (modifiers.is_array()) {
            for (const Json &modifier : modifiers) {
                if (modifier.is_string())
                    hotKey.modifiers << KeyModifierParser::parse(QString::fromStdString(modifier.get<std::string>()));
            }
        }
    } catch (const std::invalid_argument &error) {
        // Callers of the channel get its own error type, with the parser's message kept as the
        // explanation.
        throw MethodChannelError(QStringLiteral("bad_arguments"), QString::fromUtf8(error.what()));
    }
    return hotKey;
}

} // namespace

QString ChordRelayChannel::name() const
{
    return QString::fromLatin1(channelName);
}

QCoro::Task<Json> ChordRelayChannel::invokeMethod(QString method, Json arguments)
{
    GlobalHotkeyService &service = GlobalHotkeyService::instance();
    if (method == QLatin1String("register")) {
        // Awaited from a named local: GCC 12 destroys the temporaries of an awaited expression twice.
        auto registering = service.registerHotKey(hotKeyOf(arguments));
        const HotKeyHold hold = co_await registering;
        // "held" is true for one outcome alone: a combination in use elsewhere answers "held"
        // false with "hold" "taken".
        co_return Json{{"held", hold == HotKeyHold::held}, {"hold", GlobalHotkeyService::holdName(hold).toStdString()}};
    }
    if (method == QLatin1String("probe")) {
        auto probing = service.probe(hotKeyOf(arguments));
        const HotKeyHold hold = co_await probing;
        co_return Json{{"hold", GlobalHotkeyService::holdName(hold).toStdString()}};
    }
    if (method == QLatin1String("unregisterAll")) {
        auto unregistering = service.unregisterAll();
        co_await unregistering;
        co_return Json();
    }
    // Thrown inside the coroutine, so the caller meets it on awaiting the task.
    throw MethodChannelError(QStringLiteral("not_implemented"), QStringLiteral("chord_relay has no method ") + method);
}

void ChordRelayChannel::setMethodCallHandler(CallHandler handler)
{
    m_handler = std::move(handler);
    // Dropping the handler leaves the service alone: its listener below forwards nothing without
    // one, and the window's relay drops it as the process ends, after the built-in service (a
    // static made later than the relay) has gone.
    if (!m_handler)
        return;
    // The listener reads m_handler at each event instead of copying it, so a handler dropped later
    // stops the forwarding without touching the service.
    GlobalHotkeyService::instance().setListener([this](const QString &identifier, bool down) {
        if (m_handler)
            m_handler(down ? QStringLiteral("onKeyDown") : QStringLiteral("onKeyUp"),
                      Json{{"identifier", identifier.toStdString()}});
    });
}
