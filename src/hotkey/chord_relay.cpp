#include "hotkey/chord_relay.h"

#include "core/json.h"
#include "core/log_x.h"
#include "platform/chord_relay_channel.h"
#include "platform/native_channels.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QWindow>

namespace {

std::unique_ptr<ChordRelay> &windowRelay()
{
    static std::unique_ptr<ChordRelay> relay;
    return relay;
}

} // namespace

ChordRelay::ChordRelay(std::shared_ptr<MethodChannel> channel, LogicalKeyboard keyboard)
    : m_channel(std::move(channel))
    , m_keyboard(std::move(keyboard))
{
}

ChordRelay::~ChordRelay()
{
    if (m_inited)
        m_channel->setMethodCallHandler({});
}

ChordRelay &ChordRelay::instance()
{
    auto &relay = windowRelay();
    if (!relay) {
        relay = std::make_unique<ChordRelay>(
            NativeChannels::platformDefault()->methodChannel(QString::fromLatin1(ChordRelayChannel::channelName)),
            LogicalKeyboard::forPlatform());
    }
    return *relay;
}

void ChordRelay::resetForTests()
{
    windowRelay().reset();
}

void ChordRelay::init()
{
    m_inited = true;
    // Every key event of every window of this process passes here; see eventFilter().
    QCoreApplication::instance()->installEventFilter(this);
    m_channel->setMethodCallHandler([this](const QString &method, const Json &arguments) {
        onNativeCall(method, arguments);
        return Json();
    });
}

QCoro::Task<> ChordRelay::registerHotKey(HotKey hotKey, KeyDownHandler onKeyDown)
{
    if (!m_inited)
        init();
    if (hotKey.scope == HotKeyScope::system) {
        const std::shared_ptr<MethodChannel> channel = m_channel;
        // Awaited from a named local: GCC 12 destroys the temporaries of an awaited expression twice.
        auto registering = channel->invokeMethod(QStringLiteral("register"), hotKey.toJson());
        const Json answer = co_await registering;
        if (answer.is_object() && !answer.value("held", true)) {
            LogX::w(QStringLiteral("[Warning] hotKey not held (") + QString::fromStdString(answer.value("hold", ""))
                    + QStringLiteral("): ") + hotKey.toString());
        }
    }
    if (onKeyDown)
        m_keyDownHandlers.insert(hotKey.identifier, std::move(onKeyDown));
    m_hotKeys.append(std::move(hotKey));
}

QCoro::Task<HotKeyHold> ChordRelay::probe(HotKey hotKey)
{
    if (hotKey.scope != HotKeyScope::system)
        co_return HotKeyHold::unsupported;
    if (!m_inited)
        init();
    const std::shared_ptr<MethodChannel> channel = m_channel;
    auto probing = channel->invokeMethod(QStringLiteral("probe"), hotKey.toJson());
    const Json answer = co_await probing;
    const Json hold = answer.is_object() ? answer.value("hold", Json()) : Json();
    co_return GlobalHotkeyService::holdNamed(hold.is_string() ? QString::fromStdString(hold.get<std::string>()) : QString())
        .value_or(HotKeyHold::unsupported);
}

QCoro::Task<> ChordRelay::unregisterAll()
{
    if (!m_inited)
        init();
    const std::shared_ptr<MethodChannel> channel = m_channel;
    auto unregistering = channel->invokeMethod(QStringLiteral("unregisterAll"), Json());
    co_await unregistering;
    m_keyDownHandlers.clear();
    m_hotKeys.clear();
}

void ChordRelay::onNativeCall(const QString &method, const Json &arguments)
{
    const Json identifier = arguments.is_object() ? arguments.value("identifier", Json()) : Json();
    const QString id = identifier.is_string() ? QString::fromStdString(identifier.get<std::string>()) : QString();
    const auto found = std::find_if(m_hotKeys.cbegin(), m_hotKeys.cend(),
                                    [&id](const HotKey &hotKey) { return hotKey.identifier == id; });
    if (found == m_hotKeys.cend()) {
        LogX::w(QStringLiteral("[Warning] Can't find registered hotKey."));
        return;
    }
    if (method != QLatin1String("onKeyDown"))
        return;
    const auto handler = m_keyDownHandlers.constFind(id);
    if (handler != m_keyDownHandlers.constEnd()) {
        // A copy: the handler may register or drop hot keys.
        const HotKey hotKey = *found;
        const KeyDownHandler call = *handler;
        call(hotKey);
    }
}

bool ChordRelay::ownsKeysOf(const QWindow *window)
{
    // A dialog of the window (the system's save dialog, a file picker) takes the keyboard while it
    // is open: its Escape cancels it and must not close the window behind it too.
    if (QGuiApplication::modalWindow())
        return false;
    switch (window->type()) {
    case Qt::Dialog:
    case Qt::Sheet:
    case Qt::Popup:
    case Qt::Tool:
    case Qt::ToolTip:
        return false;
    default:
        return true;
    }
}

bool ChordRelay::focusKeeps(const QKeyEvent &press)
{
    // Escape closes the innermost thing open: an open list, menu or popup that has the keyboard
    // takes it for itself (it accepts the ShortcutOverride Qt asks before any shortcut), so the
    // press closes only that, and the next one reaches the window. Other keys are not asked
    // about: a text field claims every plain key and its editing combinations, and the window's
    // hot keys have always acted while the user types.
    if (press.key() != Qt::Key_Escape)
        return false;
    QObject *focus = QGuiApplication::focusObject();
    if (!focus)
        return false;
    QKeyEvent query(QEvent::ShortcutOverride, press.key(), press.modifiers(), press.text(), press.isAutoRepeat(),
                    press.count());
    query.ignore();
    QCoreApplication::sendEvent(focus, &query);
    return query.isAccepted();
}

bool ChordRelay::eventFilter(QObject *watched, QEvent *event)
{
    // A key event reaches the window first, then the focused widget and its parents: taken at the
    // window, each press is seen once. Nothing is consumed: the widgets still get their keys.
    if ((event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) && watched->isWindowType()
        && ownsKeysOf(static_cast<QWindow *>(watched))) {
        const KeyboardEvent read = m_keyboard.read(*static_cast<QKeyEvent *>(event));
        // Key-downs only, and no auto-repeat: one call per press of the combination.
        if (read.down && !read.repeat && !focusKeeps(*static_cast<QKeyEvent *>(event)))
            matchInApp(read);
    }
    return QObject::eventFilter(watched, event);
}

void ChordRelay::matchInApp(const KeyboardEvent &event)
{
    if (!event.key)
        return;
    for (const HotKey &hotKey : std::as_const(m_hotKeys)) {
        if (!hotKey.keyCode || hotKey.scope != HotKeyScope::inapp || *hotKey.keyCode != *event.key)
            continue;
        const QList<KeyModifier> modifiers = hotKey.modifierList();
        if (event.pressed.size() != modifiers.size())
            continue;
        if (!std::all_of(modifiers.cbegin(), modifiers.cend(), [&event](KeyModifier m) { return event.isPressed(m); }))
            continue;
        const auto handler = m_keyDownHandlers.constFind(hotKey.identifier);
        if (handler != m_keyDownHandlers.constEnd()) {
            const HotKey matched = hotKey;
            const KeyDownHandler call = *handler;
            call(matched);
        }
        return;
    }
}

#include "moc_chord_relay.cpp"
