#pragma once

#include <QString>

// Keeps secrets out of every text that leaves the program's memory for a log, the in-app console,
// a usage event or an error report: the values of keys naming a token, password or secret (in JSON,
// query strings, form bodies and "key: value" lines) become "***", bearer credentials likewise, and
// long Base64 runs (pictures) are shortened so a log line stays readable.
namespace Redactor {

QString text(const QString &input);

// Registers a secret value seen at run time (a login token, a CDN token) so that it is hidden
// wherever it appears, even where no key names it (inside a URL path, say).
void addSecret(const QString &value);
void forgetSecret(const QString &value);

} // namespace Redactor
