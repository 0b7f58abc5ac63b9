/*
 * Converts script text to its stored form and back. pack encodes to UTF-8, then base64, then
 * scrambles each unit; unpack undoes those steps in the opposite order and needs the same key.
 */
#include "photoshop/script_cipher.h"

#ifndef PIXVANE_JSX_KEY
#define PIXVANE_JSX_KEY 0x1357
#endif

static_assert(PIXVANE_JSX_KEY >= 0 && PIXVANE_JSX_KEY < 0x8000, "the script key must fit in 15 bits");

quint16 ScriptCipher::key()
{
    return PIXVANE_JSX_KEY;
}

QString ScriptCipher::decrypt(const QString &text, quint16 key)
{
    QString out(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        out[i] = QChar(static_cast<char16_t>((text[i].unicode() >> 1) ^ key));
    return out;
}

// With key 0x1357, 'A' (0x41) becomes 0x1316 and is stored as 0x262C; decrypt shifts that back to
// 0x1316 and recovers 0x41.
QString ScriptCipher::encrypt(const QString &text, quint16 key)
{
    QString out(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        out[i] = QChar(static_cast<char16_t>(((text[i].unicode() ^ key) << 1) & 0xFFFF));
    return out;
}

QString ScriptCipher::unpack(const QString &stored, quint16 key)
{
    return QString::fromUtf8(QByteArray::fromBase64(decrypt(stored, key).toLatin1()));
}

QString ScriptCipher::pack(const QString &script, quint16 key)
{
    return encrypt(QString::fromLatin1(script.toUtf8().toBase64()), key);
}
