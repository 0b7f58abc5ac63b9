/*
 * Holds system-wide hot keys by grabbing key combinations on the X11 root window, and tells the
 * listener of presses and releases from Qt's native event stream. Each registration keeps its
 * grabs and its hold state; m_grabCounts counts how many registrations share a grab, so that one
 * can go without taking it from another. Combinations another client holds are retried by a timer,
 * and a changed keyboard mapping makes all registrations grab again.
 */
#include "platform/x11_global_hotkey_service.h"

#include "core/error_guard.h"
#include "core/log_x.h"
#include "core/timer_service.h"
#include "platform/key_code_parser.h"
#include "platform/key_modifier_parser.h"
#include "platform/startup_trace.h"
#include "platform/x11_key_symbols.h"
#include "platform/x11_keymap.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>

namespace {

// Key symbols of keysymdef.h.
constexpr quint32 capsLockSym = 0xffe5;
constexpr quint32 shiftLockSym = 0xffe6;
constexpr quint32 numLockSym = 0xff7f;
constexpr quint32 scrollLockSym = 0xff14;
constexpr quint32 altLeftSym = 0xffe9;
constexpr quint32 altRightSym = 0xffea;
constexpr quint32 superLeftSym = 0xffeb;
constexpr quint32 superRightSym = 0xffec;
constexpr quint32 metaLeftSym = 0xffe7;
constexpr quint32 metaRightSym = 0xffe8;

// The XKB events on which the keyboard mapping changed (xkbType of the event).
constexpr quint8 xkbNewKeyboardNotify = 0;
constexpr quint8 xkbMapNotify = 1;

// Shift, Lock, Control and Mod1 to Mod5: the state bits a grab can name.
constexpr quint16 modifierStateBits = 0xff;

QString describe(const SystemHotKey &hotKey)
{
    QStringList parts;
    for (const KeyModifier modifier : hotKey.modifiers)
        parts << KeyModifierParser::keyLabel(modifier);
    parts << (hotKey.key ? KeyCodeParser::keyLabel(*hotKey.key) : QStringLiteral("null"));
    return parts.join(QLatin1Char('+'));
}

} // namespace

bool X11GlobalHotkeyService::available()
{
    return X11Keymap::shared() != nullptr;
}

// The keymap pointer is not checked here or later, so available() must have returned true before
// an instance is made.
X11GlobalHotkeyService::X11GlobalHotkeyService()
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    m_connection = x11->connection();
    m_keymap = X11Keymap::shared();
    m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    // The server hands out the XKB event number at run time. Without the extension m_xkbEvent is
    // not set here, and nativeEventFilter takes 0 as none.
    static const char xkb[] = "XKEYBOARD";
    const auto cookie = xcb_query_extension(m_connection, sizeof(xkb) - 1, xkb);
    if (xcb_query_extension_reply_t *reply = xcb_query_extension_reply(m_connection, cookie, nullptr)) {
        if (reply->present)
            m_xkbEvent = reply->first_event;
        std::free(reply);
    }
    qGuiApp->installNativeEventFilter(this);
}

X11GlobalHotkeyService::~X11GlobalHotkeyService()
{
    // At exit the connection may be gone already; the server drops a closed client's grabs itself.
    if (qGuiApp)
        qGuiApp->removeNativeEventFilter(this);
}

// The registration is stored whatever grab answers: a taken one waits for the retry, an
// unsupported one for a new keyboard mapping. It must be in the list before updateRetry, which
// looks there for taken ones.
QCoro::Task<HotKeyHold> X11GlobalHotkeyService::registerHotKey(SystemHotKey hotKey)
{
    Registration registration;
    registration.hotKey = std::move(hotKey);
    registration.hold = grab(registration);
    m_registrations.append(registration);
    tell(registration);
    updateRetry();
    co_return registration.hold;
}

QCoro::Task<HotKeyHold> X11GlobalHotkeyService::probe(SystemHotKey hotKey)
{
    // A grab made and let go at once: X11 cannot name who holds a combination, only refuse it
    // (BadAccess). Grabs this process holds already are not asked for again, and stay.
    Registration trial;
    trial.hotKey = std::move(hotKey);
    const HotKeyHold hold = grab(trial);
    if (hold == HotKeyHold::held)
        release(trial);
    xcb_flush(m_connection);
    co_return hold;
}

// Drops the retry timer as well, since no registration is left that could wait for a combination.
QCoro::Task<> X11GlobalHotkeyService::unregisterAll()
{
    for (Registration &registration : m_registrations)
        release(registration);
    m_registrations.clear();
    m_down.clear();
    m_retry.reset();
    xcb_flush(m_connection);
    co_return;
}

void X11GlobalHotkeyService::setListener(Listener listener)
{
    m_listener = std::move(listener);
}

// Turns modifiers into X11 state bits using the current keymap. One modifier without a bit fails
// the whole list; leaving it out would grab a different, shorter combination. An empty list gives
// 0, a key without modifiers.
std::optional<quint16> X11GlobalHotkeyService::modifierBits(const QList<KeyModifier> &modifiers) const
{
    quint16 bits = 0;
    for (const KeyModifier modifier : modifiers) {
        quint16 bit = 0;
        switch (modifier) {
        case KeyModifier::shift: bit = XCB_MOD_MASK_SHIFT; break;
        case KeyModifier::control: bit = XCB_MOD_MASK_CONTROL; break;
        case KeyModifier::capsLock:
            bit = m_keymap->modifierMask({capsLockSym, shiftLockSym});
            if (bit == 0)
                bit = XCB_MOD_MASK_LOCK;
            break;
        case KeyModifier::alt: bit = m_keymap->modifierMask({altLeftSym, altRightSym}); break;
        case KeyModifier::meta:
            // Keyboards without a Super key in the modifier map fall back to the Meta symbols.
            bit = m_keymap->modifierMask({superLeftSym, superRightSym});
            if (bit == 0)
                bit = m_keymap->modifierMask({metaLeftSym, metaRightSym});
            break;
        case KeyModifier::fn: break; // X11 never sees the fn key
        }
        if (bit == 0)
            return std::nullopt;
        bits |= bit;
    }
    return bits;
}

// X11 matches a grab's modifiers exactly, so a hot key would fail with Num Lock on unless it is
// grabbed for each lock state too. Gives the subsets of the lock bits the hot key does not use
// itself. With Caps Lock on 0x02, Num Lock on 0x10 and no Scroll Lock the result is 0, 0x02, 0x10
// and 0x12, and lockBits is 0x12.
QList<quint16> X11GlobalHotkeyService::lockCombinations(quint16 used, quint16 *lockBits) const
{
    quint16 capsBit = m_keymap->modifierMask({capsLockSym, shiftLockSym});
    if (capsBit == 0)
        capsBit = XCB_MOD_MASK_LOCK;
    QList<quint16> locks;
    for (const quint16 bit : {capsBit, m_keymap->modifierMask({numLockSym}), m_keymap->modifierMask({scrollLockSym})}) {
        // A lock that is absent, part of the hot key or on a bit already listed would only repeat
        // combinations.
        if (bit != 0 && (bit & used) == 0 && !locks.contains(bit))
            locks << bit;
    }
    *lockBits = 0;
    for (const quint16 bit : locks)
        *lockBits |= bit;
    QList<quint16> combinations;
    // Each bit of subset says whether the lock at that index is on.
    for (int subset = 0; subset < (1 << locks.size()); ++subset) {
        quint16 bits = 0;
        for (int i = 0; i < locks.size(); ++i) {
            if (subset & (1 << i))
                bits |= locks.at(i);
        }
        combinations << bits;
    }
    return combinations;
}

// Grabs the hot key on each keycode that carries its symbol, once per lock combination: two
// keycodes and four combinations make eight grabs. It is all or nothing: on a refusal the grabs
// made here are undone and the registration's grabs stay as they were. Call it with a registration
// that holds no grabs, since success overwrites the list.
HotKeyHold X11GlobalHotkeyService::grab(Registration &registration)
{
    const SystemHotKey &hotKey = registration.hotKey;
    if (!hotKey.key)
        return HotKeyHold::unsupported;
    const std::optional<quint32> keysym = X11KeySymbols::keysym(*hotKey.key);
    const std::optional<quint16> modifiers = modifierBits(hotKey.modifiers);
    if (!keysym || !modifiers)
        return HotKeyHold::unsupported;
    const QList<quint8> keycodes = m_keymap->keycodesFor(*keysym);
    if (keycodes.isEmpty())
        return HotKeyHold::unsupported;
    quint16 lockBits = 0;
    const QList<quint16> locks = lockCombinations(*modifiers, &lockBits);
    QList<Grab> wanted;
    for (const quint8 keycode : keycodes) {
        for (const quint16 lock : locks)
            wanted << Grab{keycode, quint16(*modifiers | lock)};
    }
    // All requests first, then their answers: one round trip for the whole combination.
    QList<std::pair<Grab, xcb_void_cookie_t>> sent;
    for (const Grab &wish : wanted) {
        // Already held by this process for another registration: only its count goes up below.
        // Asking again and undoing it after a refusal would take it from the other one.
        if (m_grabCounts.value(wish) > 0)
            continue;
        // Not owner events: a press while one of this program's windows has the focus comes to the
        // root window too, instead of to the focused window as a plain key.
        sent.append({wish, xcb_grab_key_checked(m_connection, 0, m_root, wish.modifiers, wish.keycode,
                                                XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC)});
    }
    QList<Grab> made;
    bool refused = false;
    // The loop goes on after a refusal, because the grabs that did succeed must be known to be
    // undone.
    for (const auto &[wish, cookie] : sent) {
        if (xcb_generic_error_t *error = xcb_request_check(m_connection, cookie)) {
            refused = true;
            std::free(error);
        } else {
            made << wish;
        }
    }
    if (refused) {
        for (const Grab &own : made)
            xcb_ungrab_key(m_connection, own.keycode, m_root, own.modifiers);
        xcb_flush(m_connection);
        return HotKeyHold::taken;
    }
    // Counts rise only once the whole combination is held, and include the grabs skipped above, so
    // release can lower them evenly.
    for (const Grab &wish : wanted)
        ++m_grabCounts[wish];
    registration.grabs = wanted;
    registration.modifiers = *modifiers;
    registration.lockBits = lockBits;
    xcb_flush(m_connection);
    return HotKeyHold::held;
}

// Lowers the count of each grab and lets go of it on the server when no other registration uses
// it. Clearing the list makes a second call harmless. The ungrab requests are only queued; the
// caller flushes.
void X11GlobalHotkeyService::release(Registration &registration)
{
    for (const Grab &own : std::as_const(registration.grabs)) {
        auto it = m_grabCounts.find(own);
        if (it == m_grabCounts.end())
            continue;
        if (--it.value() > 0)
            continue;
        m_grabCounts.erase(it);
        xcb_ungrab_key(m_connection, own.keycode, m_root, own.modifiers);
    }
    registration.grabs.clear();
}

// Brings the grabs in line with a changed keyboard mapping. The release works from the keycodes
// stored in each registration, so it still finds the old grabs after the refresh.
void X11GlobalHotkeyService::regrabAll()
{
    m_keymap->refresh();
    for (Registration &registration : m_registrations)
        release(registration);
    // The noted keycodes belong to the old mapping.
    m_down.clear();
    // Begins only after the release of all registrations, so no count from the old mapping makes
    // grab skip a request.
    for (Registration &registration : m_registrations) {
        registration.hold = grab(registration);
        tell(registration);
    }
    xcb_flush(m_connection);
    updateRetry();
}

// Tries the taken combinations again. Only a changed state is told, or the log would gain a line
// per attempt.
void X11GlobalHotkeyService::retryTaken()
{
    for (Registration &registration : m_registrations) {
        if (registration.hold != HotKeyHold::taken)
            continue;
        registration.hold = grab(registration);
        if (registration.hold != HotKeyHold::taken)
            tell(registration);
    }
    updateRetry();
}

// Keeps the repeating timer alive just while some registration is taken. A timer already running
// is left alone, so a new registration does not restart its interval.
void X11GlobalHotkeyService::updateRetry()
{
    const bool waiting = std::any_of(m_registrations.cbegin(), m_registrations.cend(),
                                     [](const Registration &r) { return r.hold == HotKeyHold::taken; });
    if (!waiting)
        m_retry.reset();
    else if (!m_retry)
        m_retry = TimerService::instance().start(retryMs, true, [this] { retryTaken(); });
}

// Logs the outcome of a grab and writes it to the start-up trace, which ignores it when tracing is
// off.
void X11GlobalHotkeyService::tell(const Registration &registration) const
{
    const QString combination = describe(registration.hotKey);
    switch (registration.hold) {
    case HotKeyHold::held:
        LogX::i(QStringLiteral("全局快捷键已注册：") + combination);
        break;
    case HotKeyHold::taken:
        LogX::w(QStringLiteral("全局快捷键被其他程序占用，空出后再注册：") + combination);
        break;
    case HotKeyHold::unsupported:
        LogX::w(QStringLiteral("键盘上没有这个全局快捷键：") + combination);
        break;
    }
    StartupTrace::record("hotkeyGrab", Json{{"identifier", registration.hotKey.identifier.toStdString()},
                                           {"combination", combination.toStdString()},
                                           {"hold", GlobalHotkeyService::holdName(registration.hold).toStdString()}});
}

// Finds the first held registration for a key press, or null. The pointer leads into
// m_registrations and is valid only until that list changes.
const X11GlobalHotkeyService::Registration *X11GlobalHotkeyService::matchPress(quint8 keycode, quint16 state) const
{
    for (const Registration &registration : m_registrations) {
        if (registration.hold != HotKeyHold::held)
            continue;
        // Mouse button bits and free locks are removed before the comparison. With Control as
        // 0x04, Num Lock as 0x10 and lockBits 0x12, a state of 0x14 becomes 0x04 and matches; with
        // Shift held as well it is 0x05 and does not.
        if ((state & modifierStateBits & ~registration.lockBits) != registration.modifiers)
            continue;
        const bool onKey = std::any_of(registration.grabs.cbegin(), registration.grabs.cend(),
                                       [keycode](const Grab &own) { return own.keycode == keycode; });
        if (onKey)
            return &registration;
    }
    return nullptr;
}

// Returning true keeps an event from Qt, which happens only for hot key presses and their
// releases. Mapping changes are noted but passed on.
bool X11GlobalHotkeyService::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    auto *event = static_cast<xcb_generic_event_t *>(message);
    // The top bit only marks events sent by another client.
    const quint8 type = event->response_type & 0x7f;
    if (type == XCB_KEY_PRESS) {
        auto *press = reinterpret_cast<xcb_key_press_event_t *>(event);
        // Grabs report on the root window; a key event for another window is ordinary input.
        if (press->event != m_root)
            return false;
        const Registration *registration = matchPress(press->detail, press->state);
        if (!registration)
            return false;
        // Copied, because the listener may unregister hot keys and so invalidate the pointer.
        const QString identifier = registration->hotKey.identifier;
        // A key held down repeats its press: as a release and a press with the same time (Qt's
        // connection does not ask for XKB's detectable auto-repeat), or, where a client did ask,
        // as presses without releases. A real finger never presses again within the millisecond.
        const bool repeat = m_down.contains(press->detail)
            || (press->detail == m_lastReleaseKey && press->time == m_lastReleaseTime);
        m_down.insert(press->detail, identifier);
        // A repeat is kept from Qt as well, but without a call to the listener.
        if (!repeat && m_listener)
            ErrorGuard::run("global hot key", [this, identifier] { m_listener(identifier, true); });
        return true;
    }
    if (type == XCB_KEY_RELEASE) {
        auto *release = reinterpret_cast<xcb_key_release_event_t *>(event);
        if (release->event != m_root)
            return false;
        // Looked up by keycode alone: the modifiers may be let go before the key, so the state of
        // the release need not match the hot key. A key whose press was not taken here goes on to
        // Qt.
        const auto it = m_down.find(release->detail);
        if (it == m_down.end())
            return false;
        const QString identifier = it.value();
        m_down.erase(it);
        // Kept for the next press: a release and a press of the same key that both carry time 5000
        // are a repeat, a press at 5080 is a new one.
        m_lastReleaseKey = release->detail;
        m_lastReleaseTime = release->time;
        if (m_listener)
            ErrorGuard::run("global hot key", [this, identifier] { m_listener(identifier, false); });
        return true;
    }
    bool keymapChanged = false;
    // A new order of the mouse buttons does not move any key.
    if (type == XCB_MAPPING_NOTIFY)
        keymapChanged = reinterpret_cast<xcb_mapping_notify_event_t *>(event)->request != XCB_MAPPING_POINTER;
    else if (m_xkbEvent != 0 && type == m_xkbEvent) {
        // XKB events share one event number; the second byte tells them apart.
        const quint8 xkbType = reinterpret_cast<const quint8 *>(event)[1];
        keymapChanged = xkbType == xkbNewKeyboardNotify || xkbType == xkbMapNotify;
    }
    if (keymapChanged && !m_regrabQueued) {
        // After Qt has seen the event too; a change comes as a burst of events.
        m_regrabQueued = true;
        QMetaObject::invokeMethod(
            qGuiApp,
            [this] {
                // Cleared before the work, so that a change seen from here on queues another
                // round.
                m_regrabQueued = false;
                regrabAll();
            },
            Qt::QueuedConnection);
    }
    return false;
}
