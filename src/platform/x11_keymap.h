#pragma once

#include <QList>
#include <QVector>

#include <initializer_list>

struct xcb_connection_t;

// The X server's keyboard mapping and modifier map, as read over one connection. Reread on every
// change of either (refresh()): which key codes carry a symbol, and which modifier bit Alt, Num
// Lock or Super sits on, differ between servers and change at run time.
class X11Keymap {
public:
    explicit X11Keymap(xcb_connection_t *connection);

    void refresh();

    // Every key code whose first or second level (unshifted, shifted) carries the symbol.
    QList<quint8> keycodesFor(quint32 keysym) const;
    quint32 keysymAt(quint8 keycode, int column) const;
    // The mask of the first modifier bit on which a key with one of the symbols sits; 0 when none.
    quint16 modifierMask(std::initializer_list<quint32> keysyms) const;

    // The keymap of the connection Qt draws the program's windows over; null when the program does
    // not run on X11.
    static X11Keymap *shared();

private:
    xcb_connection_t *m_connection;
    quint8 m_minKeycode = 8;
    int m_perKeycode = 0;
    QVector<quint32> m_keysyms;
    int m_perModifier = 0;
    QVector<quint8> m_modifierKeycodes;
};
