#pragma once

#include "photoshop/photoshop_item.h"
#include "platform/os_family.h"

#include <QString>

#include <optional>

// Where the plug-in of the current Photoshop installation belongs, and whether it is there.
//   Windows  the file "Pixvane.8li" in "<installation folder>\Plug-ins"
//   macOS    the bundle "Pixvane.plugin" in "Plug-ins" next to the application bundle, or inside
//            the installation folder when the bundle lies directly in "/Applications"
//   other    the plug-in simulator needs no file: always present
class PluginChecker {
public:
    static constexpr const char *windowsPluginFile = "Pixvane.8li";
    static constexpr const char *macPluginBundle = "Pixvane.plugin";

    explicit PluginChecker(OsFamily os);

    // Whether the plug-in is installed for `current` (none: false). On Windows a missing Plug-ins
    // folder is created on the way, so that the download that follows has a place to go.
    bool checkPlugFileExist(const std::optional<PhotoshopItem> &current) const;

    // The plug-in folder of `current`, without testing that it exists; none without an
    // installation and on other systems.
    std::optional<QString> getPlugDir(const std::optional<PhotoshopItem> &current) const;

    // Whether a folder exists; any failure of the test counts as false.
    static bool checkDir(const QString &folder);

    // A Windows path as this machine's file functions take it: Windows takes "/" as well as "\",
    // so the rules for Windows run unchanged on any machine.
    static QString fileSystemPath(const QString &path, OsFamily os);

private:
    OsFamily m_os;
};
