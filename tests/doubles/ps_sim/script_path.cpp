#include "script_path.h"

#include <QDir>
#include <QUrl>

namespace ScriptPath {

QString resolve(const QString &path)
{
    QString decoded = QUrl::fromPercentEncoding(path.toUtf8());
    if (decoded == QLatin1String("~") || decoded.startsWith(QLatin1String("~/")))
        decoded = QDir::homePath() + decoded.mid(1);
    if (QDir::isRelativePath(decoded))
        decoded = QDir::currentPath() + QLatin1Char('/') + decoded;
    // Keep a trailing "/" out: "folder/" and "folder" name the same folder.
    while (decoded.size() > 1 && decoded.endsWith(QLatin1Char('/')))
        decoded.chop(1);
    return decoded;
}

} // namespace ScriptPath
