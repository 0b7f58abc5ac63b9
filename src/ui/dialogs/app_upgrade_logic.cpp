/*
 * Fetches an installer, compares its MD5 with the version record and hands it to the system,
 * keeping what a view needs in one State and emitting changed when that moves on. confirm starts
 * the download coroutine and install the one that runs the file. Both hold a QPointer to this
 * object and test it after an await before touching a member, because the object may be destroyed
 * meanwhile. A progress of exactly 1 is what canInstall reads, so it is set only after the digest
 * has matched.
 */
#include "ui/dialogs/app_upgrade_logic.h"

#include "core/error_guard.h"
#include "core/log_x.h"
#include "core/timer_service.h"
#include "net/download_files.h"
#include "net/file_download.h"
#include "platform/process_runner.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>

AppUpgradeLogic::AppUpgradeLogic(NewVersionEntity entity, Collaborators collaborators, QObject *parent)
    : QObject(parent)
    , m_entity(std::move(entity))
    , m_with(std::move(collaborators))
    , m_download(new FileDownload(m_with.netx, this))
{
    connect(m_download, &FileDownload::progressed, this, [this] {
        // A late report must not overwrite the 0 that fail has set or the 1 of a checked file.
        if (m_state.failure != Failure::none || !m_download->isRunning())
            return;
        // The last report waits for the check below before it counts as complete.
        m_state.progress = qMin(m_download->progress().fraction, 0.999);
        // A reported fraction of 1.0 has just been stored as 0.999, so canInstall stays false
        // until the MD5 is compared; the text is taken as reported.
        m_state.progressText = m_download->progress().text;
        emit changed();
    });
}

AppUpgradeLogic::~AppUpgradeLogic() = default;

QString AppUpgradeLogic::fallbackName(OsFamily os)
{
    switch (os) {
    case OsFamily::windows:
        return QStringLiteral("PixvaneSetup.exe");
    case OsFamily::macos:
        return QStringLiteral("PixvaneSetup.dmg");
    case OsFamily::other:
        break;
    }
    return QStringLiteral("PixvaneSetup");
}

void AppUpgradeLogic::confirm()
{
    // downloading stays true after a success, so this test turns away a second start both during
    // the download and once the installer is in place.
    if ((m_state.downloading && m_state.failure == Failure::none) || !canRetry())
        return;
    ErrorGuard::spawn("upgrade download", [self = QPointer<AppUpgradeLogic>(this)]() -> QCoro::Task<> {
        if (self)
            co_await self->download();
    });
}

void AppUpgradeLogic::fail(Failure failure)
{
    // downloading and filePath stay as they are: the view then offers another try and does not
    // return to its first look. The progress of 0 makes canInstall false again.
    m_state.failure = failure;
    m_state.progress = 0;
    m_state.progressText = DownloadFiles::progressText(0);
    emit changed();
}

QCoro::Task<> AppUpgradeLogic::download()
{
    const QPointer<AppUpgradeLogic> self(this);
    // A fresh state clears the failure of an earlier try; with it still set, the progress handler
    // would drop every report of this one.
    m_state = State{};
    m_state.downloading = true;
    m_state.filePath = DownloadFiles::targetFolder(m_with.fallbackFolder) + QLatin1Char('/')
        + DownloadFiles::safeFileName(m_entity.url, fallbackName(m_with.os));
    emit changed();
    // Copies in the coroutine's own frame, which later changes to m_state do not touch.
    const QString path = m_state.filePath;
    const QString expected = m_entity.md5;

    // A file left by an earlier run is used without a download when its MD5 matches. One that
    // differs or cannot be read falls through to the download, which writes to the same path.
    if (QFileInfo::exists(path)) {
        const std::optional<QString> digest = co_await DownloadFiles::fileMd5(path);
        if (!self)
            co_return;
        if (digest && DownloadFiles::md5Matches(*digest, expected)) {
            m_state.progress = 1;
            m_state.progressText = DownloadFiles::progressText(1);
            emit changed();
            co_return;
        }
    }

    const QString url = DownloadFiles::versionedUrl(m_entity.url, TimerService::instance().nowMs());
    const FileDownload::Outcome outcome = co_await m_download->run(url, path);
    // self is tested first, as nothing of this object may be read once it is gone. A cancelled
    // download ends quietly, with no failure and no signal.
    if (!self || outcome == FileDownload::Outcome::cancelled)
        co_return;
    if (outcome == FileDownload::Outcome::refused) {
        fail(Failure::refused);
        co_return;
    }
    if (outcome != FileDownload::Outcome::complete) {
        LogX::w(QStringLiteral("upgrade download failed, code %1").arg(m_download->failureCode()));
        fail(Failure::download);
        co_return;
    }
    const std::optional<QString> digest = co_await DownloadFiles::fileMd5(path);
    if (!self)
        co_return;
    // A digest that could not be computed counts as a mismatch. The file is removed before the
    // failure is announced, so it is gone by the time the view offers another try.
    if (!digest || !DownloadFiles::md5Matches(*digest, expected)) {
        LogX::w(QStringLiteral("the downloaded installer does not match the version record's MD5; deleted"));
        QFile::remove(path);
        fail(Failure::check);
        co_return;
    }
    m_state.progress = 1;
    m_state.progressText = DownloadFiles::progressText(1);
    emit changed();
}

void AppUpgradeLogic::install()
{
    if (!canInstall())
        return;
    // The path is copied at the time of the call, so the coroutine works on the file that was
    // ready then.
    ErrorGuard::spawn("upgrade install", [self = QPointer<AppUpgradeLogic>(this), path = m_state.filePath]()
                                             -> QCoro::Task<> {
        if (self)
            co_await self->runInstaller(path);
    });
}

QCoro::Task<> AppUpgradeLogic::runInstaller(QString path)
{
    const QPointer<AppUpgradeLogic> self(this);
    // The file may have been replaced while the dialog stood open: it is checked again right
    // before it runs.
    const std::optional<QString> digest = co_await DownloadFiles::fileMd5(path);
    if (!self)
        co_return;
    if (!digest || !DownloadFiles::md5Matches(*digest, m_entity.md5)) {
        LogX::w(QStringLiteral("the installer changed after its check; deleted"));
        QFile::remove(path);
        // Besides showing the error this takes the progress from 1 to 0, so a further install call
        // is ignored until a new download has passed its check.
        fail(Failure::check);
        co_return;
    }
    if (!m_with.runner)
        co_return;
    switch (m_with.os) {
    case OsFamily::windows: {
        QString error;
        // The installer's own switch, as one argument with its blanks.
        const QStringList arguments(QString::fromLatin1(" start "));
        // A failed start is only logged; the state stays ready, so install can be called again.
        if (!m_with.runner->startDetached(path, arguments, &error))
            LogX::e(QStringLiteral("install err = ") + error);
        break;
    }
    case OsFamily::macos: {
        if (m_with.centreToast)
            m_with.centreToast(QStringLiteral("请双击安装：") + QFileInfo(path).fileName());
        // After the await below only local values are used, so no test of self is needed there.
        ProcessRunner *runner = m_with.runner;
        QStringList arguments;
        // With -R, open shows the file selected in Finder and does not open it; the toast asks the
        // user to do that.
        arguments << QString::fromLatin1("-R") << path;
        const ProcessRunner::Outcome outcome = co_await runner->run(QString::fromLatin1("open"), arguments);
        if (!outcome.started)
            LogX::e(QStringLiteral("install err = ") + outcome.error);
        break;
    }
    case OsFamily::other:
        LogX::i(QStringLiteral("no installer runs on this system: ") + path);
        // The progress stays at 1, so the installer still counts as ready while the view shows its
        // path.
        m_state.keptForTheUser = true;
        emit changed();
        break;
    }
}

#include "moc_app_upgrade_logic.cpp"
