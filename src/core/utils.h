#pragma once

#include "core/json_fwd.h"

#include <QString>
#include <QStringList>

// Small shared helpers without a home of their own. The unscrambling of the release script library
// lives with the script library (ScriptCipher), whose key is a build setting.
namespace Utils {

// Removes floating-point noise: a run of seven nines in the first fifteen decimals is rounded
// away upward, a run of seven zeros cut off (1023.99999999997 -> 1024, 1.2300000001 -> 1.23).
// A negative number is cleaned by its magnitude and keeps its sign (-2.9999999999 -> -3).
double doubleRound(double x);

// The entries of `map` named in `keys`, in the order of `keys`; a key the map lacks is left out,
// an entry holding null is copied.
Json extractKeys(const Json &map, const QStringList &keys);

// The folder of the environment assets shipped with the program (the default Photoshop
// installations, the plug-in files). A program run from inside the development checkout reads the
// checkout's "assets/env"; an installed one reads its bundle; other systems have none.
QString getLocalEnvAssetsPath();
// The same for a given executable folder and system (QSysInfo::productType()).
QString envAssetsPathFor(const QString &executableDir, const QString &productType);

// MD5 of the text's UTF-8 bytes as 32 lower-case hexadecimal digits.
QString hash(const QString &text);

// The Base64-decoded bytes read as UTF-8.
QString base64Decoder(const QString &text);

// A uniform random number in [0.001, max), for simulated progress.
double getRandomDecimal(double max);

} // namespace Utils
