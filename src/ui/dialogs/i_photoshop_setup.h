#pragma once

#include "net/download_ext_url.h"

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

// What the Photoshop dialogs read and change outside themselves: the window's installations list,
// starting Photoshop, the plug-in's place and addresses. The windows' composition roots adapt the
// Photoshop module's objects to it (the installations store, CmdUtils, PluginChecker, the account).
class IPhotoshopSetup {
public:
    struct PathCheck {
        bool ok = false;
        QString toast;  // why the path was refused; empty when there is nothing to say
    };

    virtual ~IPhotoshopSetup() = default;

    // Whether `path` may be added as a Photoshop executable (FilePickerUtils::checkPSExecutable
    // against the list).
    virtual PathCheck checkExecutable(const QString &path) = 0;
    // Adds the installation at `path` as the current one; true once it is stored.
    virtual QCoro::Task<bool> addCurrent(QString path) = 0;
    // Starts Photoshop at `path`, without waiting for it.
    virtual void startPs(const QString &path) = 0;

    // The installations' names in list order, and the current one's.
    virtual QStringList installationNames() = 0;
    virtual QString currentName() = 0;
    // The path of the first installation named `name`; none for an unknown name.
    virtual std::optional<QString> pathByName(const QString &name) = 0;

    // The current installation's folder; none without a current installation.
    virtual std::optional<QString> currentFolder() = 0;
    // The current installation's plug-in folder (not tested for existence); none without one.
    virtual std::optional<QString> pluginFolder() = 0;
    // The plug-in build of the current installation on a Mac: 1 arm, 2 Intel, -1 unknown.
    virtual QCoro::Task<int> macCpuType() = 0;
    // The plug-in addresses of the login data.
    virtual DownloadExtUrl pluginAddresses() = 0;
    // The MD5 the plug-in file is known by, when there is one (then a file already downloaded
    // with it is used as it is).
    virtual std::optional<QString> pluginMd5() = 0;

    // Opens a folder in the system's file browser.
    virtual void openFolder(const QString &folder) = 0;
    // The system file picker; the chosen path, none when cancelled.
    virtual QCoro::Task<std::optional<QString>> pickFile() = 0;
};
