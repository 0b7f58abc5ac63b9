#pragma once

#include "core/i_file_download.h"
#include "platform/os_family.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

class IPhotoshopSetup;

// What the plug-in download dialog does: fetches the plug-in build for this system and the current
// installation into the downloads folder, shows where it is, and opens the installation's plug-in
// folder so the user can move it there. A failed download can be started again. The logic is the
// window's, not a dialog's: a download goes on when its dialog closes (at its end the downloads
// folder still opens, and a failure still says so and leaves no partial file), a dialog opened
// meanwhile follows it, and the window's end cancels it without a partial file.
class PluginDownloadLogic : public QObject {
    Q_OBJECT
public:
    static constexpr const char *noCurrentToast = "未检测到当前PS设置，请添加一个新的PS连接";
    static constexpr const char *noAddressToast = "网络异常，请重试";
    static constexpr const char *failureToast = "网络异常，请稍后重试";
    static constexpr const char *stillDownloadingToast = "下载中，请稍后";
    static constexpr const char *noPluginFolderToast = "未找到Plug-ins文件夹";

    struct State {
        bool downloading = false;
        double progress = 0;
        QString progressText = QStringLiteral("0%");
        QString filePath;
    };

    struct Collaborators {
        IPhotoshopSetup *setup = nullptr;
        // Makes the plug-in's download (the HTTP client's, from the composition root).
        IFileDownload::Maker makeDownload;
        OsFamily os = OsFamily::other;
        // The folder used on a system without a downloads folder.
        QString fallbackFolder;
        std::function<void(const QString &)> toast;
    };

    explicit PluginDownloadLogic(Collaborators collaborators, QObject *parent = nullptr);
    ~PluginDownloadLogic() override;

    const State &state() const { return m_state; }
    bool isComplete() const { return m_state.progress == 1.0; }
    // Started and not yet complete.
    bool isUnderWay() const { return m_state.downloading && !isComplete(); }
    OsFamily os() const { return m_with.os; }

    // A dialog opens on the download under way, or else on a new start: a finished download is
    // not shown again.
    void startOver();
    // Starts the download; ignored while one runs.
    void download();
    // "I have added it": true when the dialog may close (the file is complete); otherwise it says
    // the download still runs.
    bool confirmAdded();
    // Opens the current installation's plug-in folder, or says why it cannot.
    void openPluginFolder();

    // The plug-in file's name when the address's own name is unsafe.
    static QString fallbackName(OsFamily os);

signals:
    void changed();

private:
    QCoro::Task<> run();
    QCoro::Task<std::optional<QString>> address();
    void stop();
    void toast(const QString &text) const;

    Collaborators m_with;
    IFileDownload *m_download;
    State m_state;
};
