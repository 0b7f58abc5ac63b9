/*
 * Keeps a local copy of the X server's key symbols and modifier map, so that lookups need no round
 * trip. refresh() fills both tables, and the constructor calls it once; after that the copy is as
 * old as the last refresh(). keycodesFor() and modifierMask() both read symbols through
 * keysymAt(), which does the bounds checks.
 */
#include "platform/x11_keymap.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>

X11Keymap::X11Keymap(xcb_connection_t *connection)
    : m_connection(connection)
{
    refresh();
}

void X11Keymap::refresh()
{
    const xcb_setup_t *setup = xcb_get_setup(m_connection);
    m_minKeycode = setup->min_keycode;
    const int count = setup->max_keycode - setup->min_keycode + 1;
    // Both requests go out before either reply is awaited, so the two share one round trip.
    auto keyboardCookie = xcb_get_keyboard_mapping(m_connection, setup->min_keycode, quint8(count));
    auto modifierCookie = xcb_get_modifier_mapping(m_connection);
    // Cleared before the reply is looked at: if the request fails, the column count stays 0 and
    // lookups find nothing instead of using stale symbols.
    m_keysyms.clear();
    m_perKeycode = 0;
    if (xcb_get_keyboard_mapping_reply_t *reply = xcb_get_keyboard_mapping_reply(m_connection, keyboardCookie, nullptr)) {
        m_perKeycode = reply->keysyms_per_keycode;
        const xcb_keysym_t *keysyms = xcb_get_keyboard_mapping_keysyms(reply);
        const int length = xcb_get_keyboard_mapping_keysyms_length(reply);
        m_keysyms = QVector<quint32>(keysyms, keysyms + length);
        std::free(reply);
    }
    m_modifierKeycodes.clear();
    m_perModifier = 0;
    if (xcb_get_modifier_mapping_reply_t *reply = xcb_get_modifier_mapping_reply(m_connection, modifierCookie, nullptr)) {
        m_perModifier = reply->keycodes_per_modifier;
        const xcb_keycode_t *keycodes = xcb_get_modifier_mapping_keycodes(reply);
        m_modifierKeycodes = QVector<quint8>(keycodes, keycodes + xcb_get_modifier_mapping_keycodes_length(reply));
        std::free(reply);
    }
}

quint32 X11Keymap::keysymAt(quint8 keycode, int column) const
{
    if (keycode < m_minKeycode || column < 0 || column >= m_perKeycode)
        return 0;
    // The table is flat, one row of m_perKeycode symbols per key code. With a minimum of 8 and 7
    // columns, key code 38, column 1 is at 30 * 7 + 1 = 211.
    const int index = (keycode - m_minKeycode) * m_perKeycode + column;
    return index < m_keysyms.size() ? m_keysyms.at(index) : 0;
}

QList<quint8> X11Keymap::keycodesFor(quint32 keysym) const
{
    auto folded = [](quint32 symbol) { return symbol >= 'A' && symbol <= 'Z' ? symbol + ('a' - 'A') : symbol; };
    const quint32 wanted = folded(keysym);
    QList<quint8> found;
    // Guards the division below when no mapping was read.
    if (m_perKeycode == 0)
        return found;
    const int keycodes = int(m_keysyms.size()) / m_perKeycode;
    for (int i = 0; i < keycodes; ++i) {
        const auto keycode = quint8(m_minKeycode + i);
        for (int column = 0; column < std::min(2, m_perKeycode); ++column) {
            const quint32 symbol = keysymAt(keycode, column);
            if (symbol != 0 && folded(symbol) == wanted) {
                found << keycode;
                // A key with the symbol on both levels, such as 'a' and 'A' after folding, is
                // listed once.
                break;
            }
        }
    }
    return found;
}

quint16 X11Keymap::modifierMask(std::initializer_list<quint32> keysyms) const
{
    for (int modifier = 0; modifier < 8; ++modifier) {
        for (int i = 0; i < m_perModifier; ++i) {
            // Eight rows, one per modifier bit from Shift to Mod5, each padded with key code 0. A
            // hit in row 3 gives 1 << 3 = 8, which is Mod1.
            const quint8 keycode = m_modifierKeycodes.value(modifier * m_perModifier + i);
            if (keycode == 0)
                continue;
            for (int column = 0; column < m_perKeycode; ++column) {
                const quint32 symbol = keysymAt(keycode, column);
                for (const quint32 wanted : keysyms) {
                    if (symbol == wanted)
                        return quint16(1u << modifier);
                }
            }
        }
    }
    return 0;
}

X11Keymap *X11Keymap::shared()
{
    if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return nullptr;
    // Built on the first call that gets this far, so a call made too early returns null without
    // spoiling later ones.
    static X11Keymap keymap(x11->connection());
    return &keymap;
}
