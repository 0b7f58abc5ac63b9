#pragma once

#include "platform/file_picker_utils.h"
#include "platform/os_family.h"
#include "ui/dialogs/i_photoshop_setup.h"

#include <functional>
#include <memory>

class AccountManager;
class CmdUtils;
class PhotoshopSettingManager;
class QWidget;

// The Photoshop dialogs' view of the window's Photoshop module: the installations store,
// starting Photoshop (CmdUtils), the plug-in's place (PluginChecker) and the plug-in addresses of
// the login data.
class PhotoshopSetup : public IPhotoshopSetup {
public:
    struct Parts {
        std::shared_ptr<PhotoshopSettingManager> store;
        std::shared_ptr<CmdUtils> cmd;
        std::shared_ptr<AccountManager> account;
        OsFamily os = OsFamily::other;
        // The window the file picker belongs to, when it has one yet.
        std::function<QWidget *()> window;
        // Says why an installation was not stored.
        std::function<void(const QString &)> toast;
        // The window's texts, for the refused-path toast that is worded per language.
        FilePickerUtils::Texts texts;
    };

    explicit PhotoshopSetup(Parts parts);

    PathCheck checkExecutable(const QString &path) override;
    QCoro::Task<bool> addCurrent(QString path) override;
    void startPs(const QString &path) override;
    QStringList installationNames() override;
    QString currentName() override;
    std::optional<QString> pathByName(const QString &name) override;
    std::optional<QString> currentFolder() override;
    std::optional<QString> pluginFolder() override;
    QCoro::Task<int> macCpuType() override;
    DownloadExtUrl pluginAddresses() override;
    std::optional<QString> pluginMd5() override;
    void openFolder(const QString &folder) override;
    QCoro::Task<std::optional<QString>> pickFile() override;

private:
    Parts m_parts;
};
