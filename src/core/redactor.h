// Redactor: the secrets and pictures every text leaving the program for a log is cleaned of.

#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>

// Keeps secrets out of every text that leaves the program's memory for a log, the in-app console,
// a usage event or an error report: the values of keys naming a token, password or secret (in JSON,
// query strings, form bodies and "key: value" lines, also when the value is an object or a list,
// when the JSON is a text inside JSON, when the key is written with JSON's "\u" escapes, or when
// the whole is percent-encoded, once or more), the value member of an object whose key member
// names a secret ({"k":"token","v":...}) and the content of XML elements so named become "***",
// bearer credentials likewise, and long Base64 runs (pictures) are shortened so a log line stays
// readable.
//
// Every log line passes through here on the UI thread, and a reply can carry pictures of tens of
// MB: the redactor scans each text a bounded number of times (no backtracking pattern), so its
// cost grows with the text's length and nothing else.
namespace Redactor {

// Values longer than this many characters (or bytes) are logged as an excerpt.
inline constexpr qsizetype excerptLimit = 4096;

QString text(const QString &input);

// What a log line shows of a value that may be huge (a reply body, a picture parameter): the value
// itself when it holds at most `limit` characters, else its head and its full length. The head is
// already redacted and never ends inside a registered secret, so cutting reveals no part of one.
QString excerpt(QStringView value, qsizetype limit = excerptLimit);
// The same for UTF-8 text; only the head is decoded and the length is given in bytes.
QString excerpt(QByteArrayView utf8, qsizetype limit = excerptLimit);

// Registers a secret value seen at run time (a login token, a CDN token) so that it is hidden
// wherever it appears, even where no key names it (inside a URL path, say).
void addSecret(const QString &value);
void forgetSecret(const QString &value);

} // namespace Redactor
