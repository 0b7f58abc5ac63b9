#pragma once

#include "core/data_operation.h"
#include "photoshop/photoshop_setting_config.h"
#include "platform/file_picker_utils.h"
#include "platform/os_family.h"

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class CmdUtils;

// The user's Photoshop installations: "photoshop_setting_config.json" in the user data folder,
// and while that file does not exist, the default installations of the environment folder
// ("ps.json" on Windows and Linux, the packaged "mac_ps.json" on macOS). Every window has its
// own manager on the one file.
//
// Each change is made on the newest file under its lock, on a copy of the list that replaces the
// list only when the whole change succeeded: a refused path or a failed plug-in installation
// leaves the list in memory and on disk as it was.
//
// On Windows the plug-in file "Pixvane.8li" of the environment folder is copied into the current
// installation's "Plug-ins" folder when an installation is added, changed or started; an existing
// plug-in file is never replaced.
class PhotoshopSettingManager : public IDataOperation {
public:
    static constexpr const char *serviceName = "PhotoshopSettingManager";
    static constexpr const char *fileName = "photoshop_setting_config.json";

    struct Environment {
        OsFamily os = currentOsFamily();
        QString envDir;  // the environment folder: "ps.json" and "Pixvane.8li"
        QString macDefaults = QStringLiteral(":/assets/env/mac_ps.json");
        bool autoStartPs = false;  // release builds start Photoshop at main-window start
        // The window's texts, for the refused-path toast that is worded per language.
        FilePickerUtils::Texts texts;
    };

    // What the window does around the store's changes; each may be empty.
    struct Listeners {
        // An installation was added and saved (the window's RefreshEvent).
        std::function<void()> added;
        // The Plug-ins folder exists but the plug-in could not be copied into it: the window
        // closes its top dialog and offers the plug-in download. The change itself goes on.
        std::function<void()> pluginCopyFailed;
    };

    // Why a change was not made.
    enum class Failure {
        none,
        refusedPath,     // the path is not a Photoshop executable, or is listed already
        pluginInstall,   // the Plug-ins folder could not be made or filled
        notFound,        // no entry to change
        store,           // the file could not be locked or written
    };
    struct Result {
        Failure failure = Failure::none;
        QString message;  // the toast for a refused path
        bool ok() const { return failure == Failure::none; }
    };

    static QString filePathIn(const QString &usrPath);

    // `cmd` starts Photoshop for runPhotoShop; may be null where nothing is started.
    PhotoshopSettingManager(const QString &filePath, Environment environment, const CmdUtils *cmd = nullptr,
                            Listeners listeners = {});

    // The list as last loaded or changed.
    const PhotoshopSettingConfig &config() const { return m_config; }
    const Environment &environment() const { return m_environment; }

    // Loads the list: the file, else the defaults. False when the file could not be read (it is
    // moved aside and the list stays as it was).
    bool initConfig();

    // Main-window start: starts the current installation of the file's list, else of the default
    // list (which is not stored). True when there was one to start.
    bool checkDefaultPhotoshop();

    // Installs the plug-in into the current installation of `config` and starts it, in builds
    // that start Photoshop by themselves.
    void runPhotoShop(const PhotoshopSettingConfig &config);

    // Adds `item` (or replaces the entry with its path, in place), derives its name, folder and
    // file name from its path, and makes it current when `isCurrent` or when it is the only one.
    // The path must pass the executable check first.
    QCoro::Task<Result> add(bool isCurrent, PhotoshopItem item);

    // Replaces the entry at `index`, whose path was `originalPath` when the edit began, by
    // `item`, deriving folder and file name again from its path. A changed path passes the
    // executable check first. The current installation keeps its (possibly new) name.
    QCoro::Task<Result> modify(int index, const QString &originalPath, PhotoshopItem item);

    // Removes the entry at `index`; the current installation stays current, and when it was the
    // one removed the new first entry becomes current.
    QCoro::Task<Result> remove(int index);

    // Makes the entry at `index` current under `name`.
    QCoro::Task<Result> changeCurrentUse(const QString &name, int index);

    // The check before a generation: copies the plug-in into the current installation of the
    // newest list when it is missing there (Windows only), and writes nothing else. A copy into
    // an existing Plug-ins folder that fails is told to the window and is no failure here.
    Result check8li();

    // The current installation after a reload, none when there is none.
    std::optional<PhotoshopItem> getCurrent();

    // True when no installation is configured (reloads first).
    bool isEmptyConfig();

    // The path of the first entry named `name`: "" for an empty list, none for an unknown name.
    std::optional<QString> getPathByName(const QString &name) const;

    // Whether an entry has exactly this path.
    bool checkPsExist(const QString &path) const;

    // The names of all installations in list order.
    QStringList names() const;

    // `item` with name, folder and file name derived from its path on `os`; none for an empty
    // path. A name the user gave is kept; otherwise it is the folder's name on Windows, the
    // bundle's on macOS and the program's own elsewhere.
    static std::optional<PhotoshopItem> formatPSConfig(PhotoshopItem item, OsFamily os);

    // The default list of the environment, without storing it.
    PhotoshopSettingConfig defaultConfig() const;

    // The macOS default list from the packaged text: bundle paths each followed by "|".
    static PhotoshopSettingConfig parseMacDefaults(const QString &text);

protected:
    void init() override;
    void damaged() override;
    void parseJson(const Json &object) override;
    Json toJson() const override;

private:
    enum class PluginInstall { done, copyFailed, failed };
    // Copies the plug-in into `item`'s Plug-ins folder (Windows only; elsewhere done).
    PluginInstall installPlugin(const PhotoshopItem &item) const;
    // Runs `change` on a copy of the newest list under the lock; the copy replaces the list and
    // is saved only when `change` answers no failure.
    QCoro::Task<Result> change(std::function<Result(PhotoshopSettingConfig &next)> change);
    // The executable check of a path about to be stored; `except` is the index of the entry
    // being edited, which may keep its own path.
    Result checkPath(const QString &path, const PhotoshopSettingConfig &list, int except = -1) const;

    Environment m_environment;
    const CmdUtils *m_cmd;
    Listeners m_listeners;
    PhotoshopSettingConfig m_config;
    bool m_damaged = false;
};
