/*
 * Works out the Plug-ins folder of an installation and tests whether the plug-in is in it.
 * checkPlugFileExist() takes the folder from getPlugDir() and then looks for a file on Windows or
 * a bundle on macOS. The Windows folder is composed with backslashes, so it passes through
 * fileSystemPath() before a file function sees it.
 */
#include "photoshop/plugin_checker.h"

#include "core/log_x.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString pluginsFolder = QStringLiteral("Plug-ins");

} // namespace

PluginChecker::PluginChecker(OsFamily os)
    : m_os(os)
{
}

QString PluginChecker::fileSystemPath(const QString &path, OsFamily os)
{
    if (os != OsFamily::windows)
        return path;
    QString native = path;
    native.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return native;
}

bool PluginChecker::checkDir(const QString &folder)
{
    return !folder.isEmpty() && QFileInfo(folder).isDir();
}

std::optional<QString> PluginChecker::getPlugDir(const std::optional<PhotoshopItem> &current) const
{
    if (!current)
        return std::nullopt;
    switch (m_os) {
    case OsFamily::windows:
        return current->getDir() + QStringLiteral("\\") + pluginsFolder;
    case OsFamily::macos: {
        // The bundle's parent holds the Plug-ins folder, except that Photoshop installed straight
        // into /Applications keeps it inside its installation folder.
        const QString parent = QFileInfo(QDir::cleanPath(current->path)).path();
        // cleanPath has already dropped a trailing slash, without which path() would give the
        // bundle itself instead of its parent. "/Applications/PS/PS.app" has the parent
        // "/Applications/PS" and so gives "/Applications/PS/Plug-ins".
        if (parent == QLatin1String("/Applications"))
            return current->getDir() + QLatin1Char('/') + pluginsFolder;
        return parent + QLatin1Char('/') + pluginsFolder;
    }
    case OsFamily::other:
        break;
    }
    return std::nullopt;
}

bool PluginChecker::checkPlugFileExist(const std::optional<PhotoshopItem> &current) const
{
    if (!current)
        return false;
    if (m_os == OsFamily::other)
        return true;
    // Reading the optional needs both returns above: getPlugDir() answers none for a missing
    // installation and for OsFamily::other.
    const QString folder = *getPlugDir(current);
    if (m_os == OsFamily::windows) {
        const QString local = fileSystemPath(folder, m_os);
        if (!checkDir(local) && !QDir().mkpath(local)) {
            LogX::w(QStringLiteral("检测PS插件：该 PS 路径下无 Plug-ins 目录，拷贝插件失败！"));
            return false;
        }
        return QFileInfo(local + QLatin1Char('/') + QLatin1String(windowsPluginFile)).isFile();
    }
    if (!checkDir(folder)) {
        LogX::e(QStringLiteral("MAC plug-ins 文件夹不存在:") + folder);
        return false;
    }
    LogX::i(QStringLiteral("MAC plug-ins 文件夹存在：") + folder);
    const QString bundle = folder + QLatin1Char('/') + QLatin1String(macPluginBundle);
    // A macOS bundle is a folder, so it is tested with checkDir() and not with isFile() as on
    // Windows.
    const bool present = checkDir(bundle);
    LogX::i(QStringLiteral("MAC Pixvane.plugin 是否存在：") + (present ? QStringLiteral("true") : QStringLiteral("false"))
            + QStringLiteral(" , path = ") + bundle);
    return present;
}
