/*
 * Runs the plug-in download as one coroutine and publishes its progress as a state that views read
 * after each changed() signal. A run picks the address for the system, works out the target path,
 * reuses a file already there if its MD5 matches, and otherwise downloads and verifies it. Success
 * sets the progress to 1 and leaves downloading set; the failures that show a toast go through
 * stop(), which allows a new start. Every wait in the run is followed by a test that the logic
 * still exists.
 */
#include "ui/dialogs/plugin_download_logic.h"

#include "core/download_files.h"
#include "core/error_guard.h"
#include "core/log_x.h"
#include "core/timer_service.h"
#include "ui/dialogs/i_photoshop_setup.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>

PluginDownloadLogic::PluginDownloadLogic(Collaborators collaborators, QObject *parent)
    : QObject(parent)
    , m_with(std::move(collaborators))
    , m_download(m_with.makeDownload(this))
{
    connect(m_download, &IFileDownload::progressed, this, [this] {
        // A report that arrives when nothing is running must not overwrite the progress set by
        // stop() or by the end of a run.
        if (!m_download->isRunning())
            return;
        m_state.progress = m_download->progress().fraction;
        m_state.progressText = m_download->progress().text;
        emit changed();
    });
}

PluginDownloadLogic::~PluginDownloadLogic() = default;

QString PluginDownloadLogic::fallbackName(OsFamily os)
{
    switch (os) {
    case OsFamily::windows:
        return QStringLiteral("Pixvane.8li");
    case OsFamily::macos:
        return QStringLiteral("Pixvane.plugin.zip");
    case OsFamily::other:
        break;
    }
    return QStringLiteral("Pixvane-plugin");
}

void PluginDownloadLogic::toast(const QString &text) const
{
    if (m_with.toast)
        m_with.toast(text);
}

void PluginDownloadLogic::startOver()
{
    // A running download is kept for the new dialog to follow. A finished one has downloading set
    // but progress 1, so it isn't under way and is reset to 0%.
    if (isUnderWay())
        return;
    m_state = State{};
    emit changed();
}

void PluginDownloadLogic::download()
{
    // The flag stays set after completion too, so a further download needs startOver() first.
    if (m_state.downloading)
        return;
    // Set before the task is spawned, so that a second call is already turned away and the views
    // change at once.
    m_state.downloading = true;
    emit changed();
    ErrorGuard::spawn("plug-in download", [self = QPointer<PluginDownloadLogic>(this)]() -> QCoro::Task<> {
        if (self)
            co_await self->run();
    });
}

void PluginDownloadLogic::stop()
{
    m_state.downloading = false;
    m_state.progress = 0;
    m_state.progressText = DownloadFiles::progressText(0);
    emit changed();
}

QCoro::Task<std::optional<QString>> PluginDownloadLogic::address()
{
    // Copied before the wait below, so nothing of this object is read after macCpuType() returns,
    // even if it was destroyed meanwhile.
    const DownloadExtUrl addresses = m_with.setup->pluginAddresses();
    switch (m_with.os) {
    case OsFamily::windows:
        co_return addresses.windows;
    case OsFamily::macos: {
        const int build = co_await m_with.setup->macCpuType();
        if (build == 1)
            co_return addresses.macArm;
        if (build == 2)
            co_return addresses.macIntel;
        // An unknown build gives no address rather than a guess; run() then reports it as a
        // missing address.
        co_return std::nullopt;
    }
    case OsFamily::other:
        break;
    }
    co_return std::nullopt;
}

QCoro::Task<> PluginDownloadLogic::run()
{
    const QPointer<PluginDownloadLogic> self(this);
    // On macOS the build to fetch depends on the current installation, so without one there is
    // nothing to choose by.
    if (m_with.os == OsFamily::macos && !m_with.setup->currentFolder()) {
        toast(QString::fromUtf8(noCurrentToast));
        stop();
        co_return;
    }
    const std::optional<QString> url = co_await address();
    if (!self)
        co_return;
    if (!url || url->isEmpty()) {
        toast(QString::fromUtf8(noAddressToast));
        stop();
        co_return;
    }

    const QString path = DownloadFiles::targetFolder(m_with.fallbackFolder) + QLatin1Char('/')
        + DownloadFiles::safeFileName(*url, fallbackName(m_with.os));
    m_state.filePath = path;
    emit changed();
    // Without a known MD5 both checks are skipped: a file already at the path is not reused, and a
    // complete download is accepted as it is.
    const std::optional<QString> expected = m_with.setup->pluginMd5();
    if (expected && QFileInfo::exists(path)) {
        const std::optional<QString> digest = co_await DownloadFiles::fileMd5(path);
        if (!self)
            co_return;
        // A file that can't be read or doesn't match falls through to a fresh download to the same
        // path.
        if (digest && DownloadFiles::md5Matches(*digest, *expected)) {
            m_state.progress = 1;
            m_state.progressText = DownloadFiles::progressText(1);
            emit changed();
            co_return;
        }
    }

    const IFileDownload::Outcome outcome =
        co_await m_download->run(DownloadFiles::versionedUrl(*url, TimerService::instance().nowMs()), path);
    if (!self || outcome == IFileDownload::Outcome::cancelled)
        co_return;
    bool intact = outcome == IFileDownload::Outcome::complete;
    if (intact && expected) {
        const std::optional<QString> digest = co_await DownloadFiles::fileMd5(path);
        if (!self)
            co_return;
        // A missing digest counts as a mismatch, so a file that can't be verified is deleted and
        // reported as a failure.
        intact = digest && DownloadFiles::md5Matches(*digest, *expected);
        if (!intact) {
            LogX::w(QStringLiteral("the downloaded plug-in does not match its MD5; deleted"));
            QFile::remove(path);
        }
    }
    if (!intact) {
        LogX::e(QStringLiteral("NetXException 网络异常"));
        toast(QString::fromUtf8(failureToast));
        stop();
        co_return;
    }
    // Exactly 1, because isComplete() compares with 1.0 and the dialog's last button depends on
    // it.
    m_state.progress = 1;
    m_state.progressText = DownloadFiles::progressText(1);
    emit changed();
    LogX::i(QStringLiteral("下载完成"));
    m_with.setup->openFolder(QFileInfo(path).absolutePath());
}

bool PluginDownloadLogic::confirmAdded()
{
    if (isComplete())
        return true;
    toast(QString::fromUtf8(stillDownloadingToast));
    return false;
}

void PluginDownloadLogic::openPluginFolder()
{
    const std::optional<QString> installation = m_with.setup->currentFolder();
    if (!installation) {
        toast(QString::fromUtf8(noCurrentToast));
        return;
    }
    const std::optional<QString> plugins = m_with.setup->pluginFolder();
    // The setup gives the folder's path without testing that it exists, so that is tested here
    // before opening it.
    if (plugins && QFileInfo(*plugins).isDir()) {
        m_with.setup->openFolder(*plugins);
        return;
    }
    toast(QString::fromUtf8(noPluginFolderToast));
    // Windows users can still find their way from the installation folder.
    if (m_with.os == OsFamily::windows)
        m_with.setup->openFolder(*installation);
}

#include "moc_plugin_download_logic.cpp"
