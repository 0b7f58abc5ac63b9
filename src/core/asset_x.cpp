/*
 * Builds asset paths by joining strings alone, without touching the disk; an empty language folder
 * adds no second "/".
 */
#include "core/asset_x.h"

namespace AssetX {

QString jsonPath(const QString &path)
{
    return QStringLiteral("assets/json/") + path;
}

QString imagePath(const QString &path, const QString &langFolder)
{
    if (langFolder.isEmpty())
        return QStringLiteral("assets/image/") + path;
    return QStringLiteral("assets/image/") + langFolder + QLatin1Char('/') + path;
}

} // namespace AssetX
