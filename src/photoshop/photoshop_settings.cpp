/*
 * Resolves two folders of the Photoshop link: the development script folder, taken from the
 * environment and normalised with cleanPath, and the export root, derived from the application
 * support folder through ExportFolder.
 */
#include "photoshop/photoshop_settings.h"

#include "core/app_paths.h"
#include "core/log_x.h"
#include "model/export_folder.h"

#include <QDir>

QString PhotoshopSettings::developmentScriptDir()
{
    const QString dir = qEnvironmentVariable("PIXVANE_JSX_DIR");
    if (dir.isEmpty())
        return {};
    if (QDir::isRelativePath(dir)) {
        LogX::w(QStringLiteral("PIXVANE_JSX_DIR is not an absolute path and is ignored: ") + dir);
        return {};
    }
    return QDir::cleanPath(dir);
}

QString PhotoshopSettings::exportRoot()
{
    return ExportFolder::pathFor(AppPaths::applicationSupportDir(), QString()).chopped(1);
}
