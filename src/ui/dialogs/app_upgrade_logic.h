#pragma once

#include "model/new_version_entity.h"
#include "net/netx.h"
#include "platform/os_family.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

class FileDownload;
class ProcessRunner;

// What the upgrade dialog does: downloads the installer of the version record into the downloads
// folder and starts it. The installer runs with the user's rights, so it is only ever started when
// the MD5 of its bytes equals the record's (without regard to case): a file that does not match is
// deleted and the dialog says so. A failed download or check can be tried again, so a forced
// update never leaves the user without a way on.
class AppUpgradeLogic : public QObject {
    Q_OBJECT
public:
    // `refused`: the installer's address is not https, so no retry can ever fetch it.
    enum class Failure { none, download, check, refused };

    struct State {
        bool downloading = false;
        double progress = 0;  // 1 once a checked installer is in place
        QString progressText = QStringLiteral("0%");
        QString filePath;
        Failure failure = Failure::none;
        // Install was asked for where no installer runs (Linux): the user is shown where the
        // checked file lies, to install it by hand.
        bool keptForTheUser = false;
    };

    struct Collaborators {
        NetX netx;
        ProcessRunner *runner = nullptr;
        OsFamily os = OsFamily::other;
        // The folder used on a system without a downloads folder.
        QString fallbackFolder;
        std::function<void(const QString &)> centreToast;
    };

    AppUpgradeLogic(NewVersionEntity entity, Collaborators collaborators, QObject *parent = nullptr);
    ~AppUpgradeLogic() override;

    const NewVersionEntity &entity() const { return m_entity; }
    const State &state() const { return m_state; }
    // Whether the user may leave without upgrading.
    bool canDecline() const { return m_entity.forceUpdate != 1; }
    // Whether a download may be started (again).
    bool canRetry() const { return m_state.failure != Failure::refused; }
    // Whether the installer is in place and checked.
    bool canInstall() const { return m_state.progress == 1.0; }

    // Starts the download; ignored while one runs or once the installer is in place. After a
    // failure it starts again, unless the address was refused.
    void confirm();
    // Starts the checked installer (Windows), shows it in the file browser (macOS) or tells where it
    // lies (elsewhere); nothing before the installer is in place.
    void install();

    // The installer's name when the address's own name is unsafe.
    static QString fallbackName(OsFamily os);

signals:
    void changed();

private:
    QCoro::Task<> download();
    QCoro::Task<> runInstaller(QString path);
    void fail(Failure failure);

    NewVersionEntity m_entity;
    Collaborators m_with;
    FileDownload *m_download;
    State m_state;
};
