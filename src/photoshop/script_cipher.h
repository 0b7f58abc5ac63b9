#pragma once

#include <QByteArray>
#include <QString>

// The scrambling of the release script library. A release library file holds the base64 text of
// the script's UTF-8 bytes, each code unit c stored as ((c ^ key) << 1): reading it back shifts
// each unit right by one bit and applies the key again. The key is a build setting
// (PIXVANE_JSX_KEY); it must stay below 0x8000 so no bit is lost, and the files published on the
// CDN must be packed with the same key.
class ScriptCipher {
public:
    static quint16 key();

    static QString decrypt(const QString &text, quint16 key);
    static QString encrypt(const QString &text, quint16 key);

    // The script text of a stored release library file.
    static QString unpack(const QString &stored, quint16 key);
    // The stored form of a script text.
    static QString pack(const QString &script, quint16 key);
};
