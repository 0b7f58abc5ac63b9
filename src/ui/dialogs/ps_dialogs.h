#pragma once

#include "core/i_file_download.h"
#include "platform/os_family.h"
#include "ui/dialogs/dialog_texts.h"

#include <QPointer>
#include <QUrl>

#include <functional>
#include <memory>

class DialogOverlay;
class IPhotoshopSetup;
class PluginDownloadLogic;
class UIX;

// The four dialogs that lead the user to a working Photoshop, each shown on the window's UIX with
// the default mask (a tap on it closes the dialog). Which one applies is decided by the caller
// (the Photoshop gate); each operation shows its dialog and returns it at once. The plug-in's
// download is the window's: it goes on when its dialog closes, the next download dialog follows
// it, and it ends with the window.
class PsDialogs {
public:
    static constexpr const char *serviceName = "PsDialogs";

    // The help document's sections the dialogs' links open.
    struct HelpLinks {
        QUrl installPath;
        QUrl startPs;
        QUrl installPlugin;
        static HelpLinks fromBuild();
    };

    struct Collaborators {
        std::shared_ptr<UIX> uix;
        DialogTexts texts;
        std::shared_ptr<IPhotoshopSetup> setup;
        // Makes the plug-in's download.
        IFileDownload::Maker makeDownload;
        OsFamily os = OsFamily::other;
        // Where downloads go on a system without a downloads folder.
        QString fallbackFolder;
        std::function<void(const QUrl &)> launchWeb;
        HelpLinks links = HelpLinks::fromBuild();
    };

    explicit PsDialogs(Collaborators collaborators);
    ~PsDialogs();
    PsDialogs(const PsDialogs &) = delete;
    PsDialogs &operator=(const PsDialogs &) = delete;

    DialogOverlay *showNoPsDialog();
    DialogOverlay *showPsOpenDialog();
    DialogOverlay *showPsRestartDialog();
    DialogOverlay *showPixvaneDownloadDialog();
    // The plug-in could not be copied into Photoshop: the dialog open now gives way to the
    // download.
    DialogOverlay *replaceWithPixvaneDownloadDialog();

    // The window's plug-in download, made with the window (its child, so it ends with it); null
    // while there is no window.
    PluginDownloadLogic *pluginDownload();

private:
    std::function<void()> closeTop() const;
    std::function<void()> help(QUrl url) const;
    std::function<void(const QString &)> toast() const;

    Collaborators m_with;
    QPointer<PluginDownloadLogic> m_pluginDownload;
};
