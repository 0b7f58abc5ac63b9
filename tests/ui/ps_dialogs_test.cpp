/*
 * Drives the Photoshop dialogs as a user would, by typing and tapping, and checks what reaches the
 * outside: toasts, started programs, opened folders, help links, server requests and files on
 * disk. A test sets the answers of a recording IPhotoshopSetup, opens a dialog from a PsDialogs
 * built around it, acts on the view, then reads the records. Downloads run through FileDownload
 * against the fixture's local server into a test folder, so their results are waited for, while
 * pauses between taps come from moving a virtual clock. The later tests cover a plug-in download
 * that outlives its dialog, and its end together with the window.
 */
#include "download_dialog_fixture.h"
#include "net/file_download.h"
#include "net/netx.h"
#include "support/test_support.h"
#include "support/virtual_timer_service.h"
#include "ui/controls/custom_dropdown.h"
#include "ui/controls/dropdown_overlay.h"
#include "ui/controls/pill_button.h"
#include "ui/controls/progress_pill.h"
#include "ui/controls/valid_hit.h"
#include "ui/dialogs/dialog_overlay.h"
#include "ui/dialogs/i_photoshop_setup.h"
#include "ui/dialogs/no_ps_dialog.h"
#include "ui/dialogs/pixvane_download_dialog.h"
#include "ui/dialogs/plugin_download_logic.h"
#include "ui/dialogs/ps_dialogs.h"
#include "ui/dialogs/ps_open_dialog.h"
#include "ui/dialogs/ps_restart_dialog.h"
#include "ui/toast_view.h"
#include "ui/uix.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTest>

#include <gtest/gtest.h>

using TestSupport::settle;
using TestSupport::waitUntil;

namespace {

// The window's installations and Photoshop, recorded.
class FakeSetup : public IPhotoshopSetup {
public:
    QStringList accepted;  // paths the executable check lets through
    // The answer of addCurrent; the path is recorded in either case.
    bool addSucceeds = true;
    QStringList added;
    QStringList started;
    QStringList opened;
    // Empty stands for a pick that yields no file.
    std::optional<QString> picked;
    QList<QPair<QString, QString>> installations;  // name, path
    QString current;
    std::optional<QString> folder;
    std::optional<QString> plugins;
    // Read for macOS downloads: the address cases below expect the arm file for 1, the intel file
    // for 2 and no address for -1.
    int cpuType = 1;
    DownloadExtUrl addresses;
    std::optional<QString> md5;

    // Refuses any path not listed in accepted, so with the default empty list each path fails. The
    // message is what a test then expects as the toast.
    PathCheck checkExecutable(const QString &path) override
    {
        return accepted.contains(path) ? PathCheck{true, {}} : PathCheck{false, QStringLiteral("not Photoshop")};
    }
    // Takes the path by value, so the coroutine owns its copy. It records before answering, which
    // lets a test see that a failed add was still attempted.
    QCoro::Task<bool> addCurrent(QString path) override
    {
        added.append(path);
        co_return addSucceeds;
    }
    void startPs(const QString &path) override { started.append(path); }
    QStringList installationNames() override
    {
        QStringList names;
        for (const auto &[name, path] : installations)
            names.append(name);
        return names;
    }
    QString currentName() override { return current; }
    // Exact match on the name, the first one winning. No match gives nullopt, which the dialog for
    // opening Photoshop must take as nothing to start.
    std::optional<QString> pathByName(const QString &name) override
    {
        for (const auto &[n, path] : installations) {
            if (n == name)
                return path;
        }
        return std::nullopt;
    }
    std::optional<QString> currentFolder() override { return folder; }
    std::optional<QString> pluginFolder() override { return plugins; }
    QCoro::Task<int> macCpuType() override { co_return cpuType; }
    DownloadExtUrl pluginAddresses() override { return addresses; }
    std::optional<QString> pluginMd5() override { return md5; }
    void openFolder(const QString &path) override { opened.append(path); }
    QCoro::Task<std::optional<QString>> pickFile() override
    {
        // A copy: the member must stay for the next pick.
        std::optional<QString> chosen = picked;
        co_return chosen;
    }
};

// 90 * 1024 + 3 = 92163 bytes. The different tail makes the end of the body recognisable when a
// downloaded file is compared with it.
QByteArray pluginBytes()
{
    return QByteArray(90 * 1024, 'p') + QByteArray("end");
}

} // namespace

// Builds the dialogs' collaborators anew for each test and keeps what they record. Setup is shared
// with the catalogue, so a test may change its answers after a dialog has been opened.
class PsDialogsTest : public DownloadDialogFixture {
protected:
    void SetUp() override
    {
        DownloadDialogFixture::SetUp();
        // The executables are only strings and need not exist, as startPs merely records them. The
        // current installation's folder is a real temporary directory, because the plug-in folder
        // is created and removed inside it.
        setup->installations = {{QStringLiteral("PS 2023"), QStringLiteral("/ps/2023/Photoshop.exe")},
                                {QStringLiteral("PS 2024"), QStringLiteral("/ps/2024/Photoshop.exe")}};
        setup->current = QStringLiteral("PS 2023");
        setup->folder = installation.path();
    }
    void TearDown() override
    {
        // The catalogue holds the fixture's uix and a callback capturing this test, so it goes
        // before the base class takes its own parts down.
        dialogs.reset();
        DownloadDialogFixture::TearDown();
    }

    // Each call replaces the previous PsDialogs, and with it the one through which a running
    // download is reached. A test that must keep the download opens its next dialog through the
    // dialogs member instead.
    PsDialogs &catalogue(OsFamily os = OsFamily::windows)
    {
        PsDialogs::Collaborators with;
        with.uix = uix;
        with.texts = texts();
        with.setup = setup;
        with.makeDownload = FileDownload::maker(NetX());
        with.os = os;
        with.fallbackFolder = QStringLiteral("/nonexistent-fallback");
        with.launchWeb = [this](const QUrl &url) { help.append(url); };
        // The order matters: path help, starting help, plug-in help. The restart dialog's test
        // expects the second.
        with.links = {QUrl(QStringLiteral("https://help.test/#path")), QUrl(QStringLiteral("https://help.test/#start")),
                      QUrl(QStringLiteral("https://help.test/#plugin"))};
        dialogs = std::make_unique<PsDialogs>(with);
        return *dialogs;
    }
    // Stores the overlay for the fixture's open and closed checks, and lets the events settle
    // before the view is read. The result is null when no overlay came or when its view is not a
    // View, so tests can assert on it.
    template<typename View>
    View *show(DialogOverlay *shown)
    {
        overlay = shown;
        settle();
        return shown ? qobject_cast<View *>(shown->view()) : nullptr;
    }
    // An empty string means that no toast is showing.
    QString toast() const { return uix->shownToast() ? uix->shownToast()->message() : QString(); }

    // Starts the plug-in's download (a slow one of `body`) from its dialog and closes the dialog
    // once the body is coming: answers the window's download, which goes on.
    PluginDownloadLogic *downloadThenClose(const QByteArray &body)
    {
        // A slow body leaves time between the first progress and the end, in which the dialog can
        // be closed.
        server.serve(pluginPath, {body, DownloadDouble::Fault::slow});
        setup->addresses.windows = server.url(pluginPath);
        auto *view = show<PixvaneDownloadDialog>(catalogue().showPixvaneDownloadDialog());
        tap(view->secondButton());
        // Progress above zero proves that bytes have arrived, so the close really falls in the
        // middle of the transfer.
        if (!waitUntil([&] { return view->logic()->state().progress > 0; }))
            return nullptr;
        tap(view->closeIcon());
        // Null also tells that the dialog did not go away in time; callers assert on the result
        // before using it.
        return waitUntil([&] { return !overlay; }) ? dialogs->pluginDownload() : nullptr;
    }

    const QString pluginPath = QStringLiteral("/plugin/Pixvane.8li");

    QTemporaryDir installation;
    // Declared before dialogs, so it is destroyed after them, and shared, so the records can still
    // be read once a catalogue has been replaced.
    std::shared_ptr<FakeSetup> setup = std::make_shared<FakeSetup>();
    std::unique_ptr<PsDialogs> dialogs;
    QList<QUrl> help;
};

TEST_F(PsDialogsTest, noPs_aRefusedPathLeavesTheDialogOpenWithTheChecksMessage)
{
    auto *view = show<NoPsDialog>(catalogue().showNoPsDialog());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->pathField()->placeholderText(), textOf(LangKey::select_ps_install_path));
    EXPECT_EQ(view->linkText(), textOf(LangKey::how_to_view_install_path));

    // Nothing is in accepted here, so the check refuses this path. Both lists staying empty shows
    // that the refusal comes before the add and the start.
    QTest::keyClicks(view->pathField(), QStringLiteral("/tmp/notepad.exe"));
    tap(view->saveButton());

    EXPECT_TRUE(isOpen());
    EXPECT_EQ(toast(), QStringLiteral("not Photoshop"));
    EXPECT_TRUE(setup->added.isEmpty());
    EXPECT_TRUE(setup->started.isEmpty());
}

TEST_F(PsDialogsTest, noPs_anAcceptedPathIsStoredAsCurrentThenPhotoshopStartsAndTheDialogCloses)
{
    const QString path = QStringLiteral("/Apps/Adobe Photoshop 2024/Photoshop.exe");
    setup->accepted = {path};
    auto *view = show<NoPsDialog>(catalogue().showNoPsDialog());
    QTest::keyClicks(view->pathField(), path);
    EXPECT_EQ(view->path(), path);

    tap(view->saveButton());

    // The add is a coroutine and the close follows its answer, hence the wait rather than an
    // immediate check.
    ASSERT_TRUE(waitUntil([&] { return !isOpen(); }));
    EXPECT_EQ(setup->added, QStringList{path});
    EXPECT_EQ(setup->started, QStringList{path});
}

TEST_F(PsDialogsTest, noPs_aFailedAddKeepsTheDialogAndStartsNothing)
{
    const QString path = QStringLiteral("/Apps/Photoshop.exe");
    setup->accepted = {path};
    setup->addSucceeds = false;
    auto *view = show<NoPsDialog>(catalogue().showNoPsDialog());
    QTest::keyClicks(view->pathField(), path);

    tap(view->saveButton());
    // Gives the add time to finish; without it the checks that nothing closed or started could
    // pass merely because they ran too early.
    settle();

    EXPECT_TRUE(isOpen());
    EXPECT_EQ(setup->added, QStringList{path});
    EXPECT_TRUE(setup->started.isEmpty());
}

TEST_F(PsDialogsTest, noPs_thePickedFileFillsTheFieldOnlyWhenAccepted)
{
    auto *view = show<NoPsDialog>(catalogue().showNoPsDialog());
    // Not in accepted, so the pick must leave both the visible text and the dialog's stored path
    // empty.
    setup->picked = QStringLiteral("/tmp/other.exe");
    tap(view->fileIcon());
    EXPECT_TRUE(view->pathField()->text().isEmpty());
    EXPECT_TRUE(view->path().isEmpty());

    setup->picked = QStringLiteral("/Apps/Photoshop.exe");
    // Reads picked, so it has to come after the line that sets it.
    setup->accepted = {*setup->picked};
    // Keeps the two taps on the same icon apart in virtual time, so the second counts as a tap of
    // its own.
    clock.advance(400);
    tap(view->fileIcon());
    EXPECT_EQ(view->pathField()->text(), *setup->picked);
    EXPECT_EQ(view->path(), *setup->picked);
}

TEST_F(PsDialogsTest, psOpen_preselectsTheCurrentAndStartsTheChosenInstallation)
{
    auto *view = show<PsOpenDialog>(catalogue().showPsOpenDialog());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->chosenName(), QStringLiteral("PS 2023"));

    view->dropdown()->showOverlay();
    settle();
    DropdownOverlay *list = view->dropdown()->overlay();
    ASSERT_NE(list, nullptr);
    // The list leaves out the name already chosen: of PS 2023 and PS 2024 only the latter remains,
    // which makes it row 0 below.
    ASSERT_EQ(list->items(), QStringList{QStringLiteral("PS 2024")});
    clock.advance(1000);
    list->chooseRow(0);
    settle();
    EXPECT_EQ(view->chosenName(), QStringLiteral("PS 2024"));

    tap(view->openButton());

    EXPECT_FALSE(isOpen());
    // The dialog chooses by name, and the path started is the one stored for that name: PS 2024
    // gives /ps/2024/Photoshop.exe.
    EXPECT_EQ(setup->started, QStringList{QStringLiteral("/ps/2024/Photoshop.exe")});
}

TEST_F(PsDialogsTest, psOpen_aNameThatMatchesNoInstallationStartsNothing)
{
    // Set before the dialog opens, since the current name is what it preselects. The lookup by
    // name then finds no path, yet the button still closes the dialog.
    setup->current = QStringLiteral("gone");
    auto *view = show<PsOpenDialog>(catalogue().showPsOpenDialog());

    tap(view->openButton());

    EXPECT_FALSE(isOpen());
    EXPECT_TRUE(setup->started.isEmpty());
}

TEST_F(PsDialogsTest, psRestart_itsButtonClosesAndItsLinkOpensTheStartingHelp)
{
    auto *view = show<PsRestartDialog>(catalogue().showPsRestartDialog());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->button()->text(), textOf(LangKey::extend_guide_2_2));

    // Following the link must leave the dialog open; only the button, tapped afterwards, closes
    // it.
    tap(view->link());
    EXPECT_EQ(help, QList<QUrl>{QUrl(QStringLiteral("https://help.test/#start"))});
    EXPECT_TRUE(isOpen());

    tap(view->button());
    EXPECT_FALSE(isOpen());
}

TEST_F(PsDialogsTest, everyDialog_closesByItsIcon)
{
    // The openers take the catalogue as a parameter because each turn of the loop builds a fresh
    // one.
    const std::function<DialogOverlay *(PsDialogs &)> openers[] = {
        [](PsDialogs &d) { return d.showNoPsDialog(); },
        [](PsDialogs &d) { return d.showPsOpenDialog(); },
        [](PsDialogs &d) { return d.showPsRestartDialog(); },
        [](PsDialogs &d) { return d.showPixvaneDownloadDialog(); },
    };
    for (const auto &open : openers) {
        // The four views share the base PsDialogFrame, which supplies the close icon, so one cast
        // serves them all.
        auto *view = show<PsDialogFrame>(open(catalogue()));
        ASSERT_NE(view, nullptr);
        tap(view->closeIcon());
        EXPECT_FALSE(isOpen());
    }
}

TEST_F(PsDialogsTest, pluginDownload_completesOpensTheDownloadsFolderAndLetsTheUserConfirm)
{
    server.serve(QStringLiteral("/plugin/Pixvane.8li"), {pluginBytes(), DownloadDouble::Fault::slow});
    setup->addresses.windows = server.url(QStringLiteral("/plugin/Pixvane.8li"));
    auto *view = show<PixvaneDownloadDialog>(catalogue().showPixvaneDownloadDialog());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->bodyLabel()->text(), PixvaneDownloadDialog::bodyText(true));
    EXPECT_FALSE(view->progressBar()->isVisible());
    EXPECT_EQ(view->secondButton()->text(), QString::fromUtf8(PixvaneDownloadDialog::downloadText));

    // Two taps with no clock movement between them; the request count further down shows that they
    // start a single download.
    tap(view->secondButton());
    tap(view->secondButton());
    EXPECT_TRUE(view->progressBar()->isVisible());
    EXPECT_EQ(view->secondButton()->text(), QString::fromUtf8(PixvaneDownloadDialog::addedText));
    ASSERT_TRUE(waitUntil([&] { return view->logic()->state().progress > 0; }));
    // The same button has three roles: it starts the download, answers with a toast while that
    // runs, and closes the dialog once the file is complete.
    tap(view->secondButton());
    EXPECT_EQ(toast(), QString::fromUtf8(PluginDownloadLogic::stillDownloadingToast));
    EXPECT_TRUE(isOpen());

    ASSERT_TRUE(waitUntil([&] { return view->logic()->isComplete(); }));
    settle();
    EXPECT_EQ(server.requestsTo(QStringLiteral("/plugin/Pixvane.8li")).size(), 1) << "two quick taps, one download";
    EXPECT_EQ(view->progressBar()->text(), QStringLiteral("100.0%"));
    QFile file(downloaded(QStringLiteral("Pixvane.8li")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), pluginBytes());
    // Compared as an absolute path, the form in which the folder is handed to openFolder. One
    // entry means that it was opened once.
    EXPECT_EQ(setup->opened, QStringList{QDir(downloads.path()).absolutePath()});

    tap(view->secondButton());
    EXPECT_FALSE(isOpen());
}

TEST_F(PsDialogsTest, pluginDownload_aFailureSaysSoAndCanBeStartedAgain)
{
    // Nothing is served at this address yet, so the first attempt fails. The same dialog then
    // tries twice more: a connection dropped mid-body, and a full body without a size.
    setup->addresses.windows = server.url(QStringLiteral("/plugin/Pixvane.8li"));
    auto *view = show<PixvaneDownloadDialog>(catalogue().showPixvaneDownloadDialog());

    tap(view->secondButton());
    // Waits for the end of the attempt, whatever its result; the toast and the button's text then
    // tell that it failed.
    ASSERT_TRUE(waitUntil([&] { return !view->logic()->state().downloading; }));
    settle();
    EXPECT_EQ(toast(), QString::fromUtf8(PluginDownloadLogic::failureToast));
    EXPECT_EQ(view->secondButton()->text(), QString::fromUtf8(PixvaneDownloadDialog::downloadText));
    EXPECT_FALSE(view->progressBar()->isVisible());
    EXPECT_TRUE(filesInDownloads().isEmpty());

    server.serve(QStringLiteral("/plugin/Pixvane.8li"), {pluginBytes(), DownloadDouble::Fault::dropMidBody});
    tap(view->secondButton());
    ASSERT_TRUE(waitUntil([&] { return !view->logic()->state().downloading; }));
    EXPECT_TRUE(filesInDownloads().isEmpty()) << "a dropped connection leaves no partial file";

    // Without a size there is no total to measure progress against, so 100.0% has to come from the
    // completion itself.
    server.serve(QStringLiteral("/plugin/Pixvane.8li"), {pluginBytes(), DownloadDouble::Fault::unknownSize});
    tap(view->secondButton());
    ASSERT_TRUE(waitUntil([&] { return view->logic()->isComplete(); }));
    EXPECT_EQ(view->logic()->state().progressText, QStringLiteral("100.0%")) << "also without a size";
}

// Closed midway, the download goes on without a view: a dialog opened meanwhile follows it instead
// of starting another, and at its end the file is in the downloads folder, which opens.
TEST_F(PsDialogsTest, pluginDownload_goesOnWhenTheDialogClosesAndADialogOpenedMeanwhileFollowsIt)
{
    PluginDownloadLogic *download = downloadThenClose(pluginBytes());
    ASSERT_NE(download, nullptr);
    ASSERT_TRUE(download->isUnderWay());

    // Opened from the existing catalogue, as a new one would not know the download under way.
    auto *view = show<PixvaneDownloadDialog>(dialogs->showPixvaneDownloadDialog());
    EXPECT_TRUE(view->progressBar()->isVisible()) << "the download under way, not a new start";
    EXPECT_GT(view->progressBar()->fraction(), 0.0);
    EXPECT_EQ(view->secondButton()->text(), QString::fromUtf8(PixvaneDownloadDialog::addedText));
    tap(view->secondButton());
    EXPECT_EQ(toast(), QString::fromUtf8(PluginDownloadLogic::stillDownloadingToast));
    // Calls the logic directly, past the button's own handling, to show that a second start during
    // a download makes no further request.
    view->logic()->download();
    tap(view->closeIcon());
    ASSERT_TRUE(waitUntil([&] { return !overlay; }));

    ASSERT_TRUE(waitUntil([&] { return download->isComplete(); }));
    settle();
    EXPECT_EQ(server.requestsTo(pluginPath).size(), 1) << "one download of the file";
    QFile file(downloaded(QStringLiteral("Pixvane.8li")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), pluginBytes());
    EXPECT_EQ(filesInDownloads(), QStringList{QStringLiteral("Pixvane.8li")});
    // A single entry although two dialogs were attached to the download in turn.
    EXPECT_EQ(setup->opened, QStringList{QDir(downloads.path()).absolutePath()});

    // Once it has ended, the next dialog starts afresh.
    view = show<PixvaneDownloadDialog>(dialogs->showPixvaneDownloadDialog());
    EXPECT_FALSE(view->progressBar()->isVisible());
    EXPECT_EQ(view->secondButton()->text(), QString::fromUtf8(PixvaneDownloadDialog::downloadText));
}

TEST_F(PsDialogsTest, pluginDownload_aFailureAfterTheDialogClosedSaysSoAndLeavesNoPartialFile)
{
    const QString path = QStringLiteral("/plugin/Pixvane.8li");
    // Routed by hand to combine a delay with a break in the body: the 600 ms leave time to close
    // the dialog after the request has arrived and before the failure.
    server.server().route(path, [](const RecordedRequest &) {
        HttpDoubleServer::Answer answer;
        answer.contentType = "application/octet-stream";
        answer.body = pluginBytes();
        answer.stall = HttpDoubleServer::Stall::closeMidBody;
        answer.delayMs = 600;
        return answer;
    });
    setup->addresses.windows = server.url(path);
    auto *view = show<PixvaneDownloadDialog>(catalogue().showPixvaneDownloadDialog());
    tap(view->secondButton());
    ASSERT_TRUE(waitUntil([&] { return !server.requestsTo(path).isEmpty(); }));
    tap(view->closeIcon());
    ASSERT_TRUE(waitUntil([&] { return !overlay; }));

    PluginDownloadLogic *download = dialogs->pluginDownload();
    ASSERT_TRUE(waitUntil([&] { return !download->state().downloading; }));
    settle();
    // Lets work on the global thread pool finish before the folder and its open files are
    // examined.
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_EQ(toast(), QString::fromUtf8(PluginDownloadLogic::failureToast));
    EXPECT_TRUE(filesInDownloads().isEmpty()) << filesInDownloads().join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(TestSupport::openFilesUnder(downloads.path()).isEmpty());
    EXPECT_TRUE(setup->opened.isEmpty());
}

// The window's end (its close, the program's quit) ends the download; the loop may not turn again
// by then, and no partial file stays.
TEST_F(PsDialogsTest, pluginDownload_endsWithTheWindowWithoutAPartialFile)
{
    // A QPointer turns null when its object is deleted, which is how the end of the download is
    // seen below. The body of 409600 bytes is over four times the usual one, so it is still coming
    // when the window goes.
    const QPointer<PluginDownloadLogic> download = downloadThenClose(QByteArray(400 * 1024, 'x'));
    ASSERT_NE(download, nullptr);
    // Establishes that a file is open at this point; otherwise finding none after the window's end
    // would prove nothing.
    ASSERT_FALSE(TestSupport::openFilesUnder(downloads.path()).isEmpty()) << "the body is written as it comes";

    window.reset();
    // Blocks without running the event loop, so the open files are checked before any queued event
    // could have cleaned up.
    QThreadPool::globalInstance()->waitForDone();

    EXPECT_FALSE(download);
    EXPECT_TRUE(TestSupport::openFilesUnder(downloads.path()).isEmpty())
        << TestSupport::openFilesUnder(downloads.path()).join(QLatin1Char(' ')).toStdString();
    // Now the loop does turn, giving a late write or a late opening of the folder the chance to
    // show itself.
    QTest::qWait(900);
    EXPECT_TRUE(filesInDownloads().isEmpty()) << filesInDownloads().join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(setup->opened.isEmpty());
}

// One system and installation with the outcome expected of them. The CPU type counts only for
// macOS; the other rows pass 0.
struct AddressCase {
    const char *name;
    OsFamily os;
    int cpuType;
    bool hasCurrent;
    const char *expectedPath;  // the request's path; null: no request and this toast
    const char *toast;
};

TEST_F(PsDialogsTest, pluginDownload_takesTheAddressForItsSystemAndBuild)
{
    const AddressCase cases[] = {
        {"windows", OsFamily::windows, 0, true, "/win/Pixvane.8li", nullptr},
        {"mac arm", OsFamily::macos, 1, true, "/arm/Pixvane.plugin.zip", nullptr},
        {"mac intel", OsFamily::macos, 2, true, "/intel/Pixvane.plugin.zip", nullptr},
        {"mac unknown build", OsFamily::macos, -1, true, nullptr, PluginDownloadLogic::noAddressToast},
        {"mac without installation", OsFamily::macos, 1, false, nullptr, PluginDownloadLogic::noCurrentToast},
        {"other systems", OsFamily::other, 0, true, nullptr, PluginDownloadLogic::noAddressToast},
    };
    for (const QString path : {"/win/Pixvane.8li", "/arm/Pixvane.plugin.zip", "/intel/Pixvane.plugin.zip"})
        server.serve(path, {QByteArray("plugin")});
    // Filled by position: arm, intel, windows. Swapping two of them would send a system to
    // another's file.
    setup->addresses = {server.url(QStringLiteral("/arm/Pixvane.plugin.zip")),
                        server.url(QStringLiteral("/intel/Pixvane.plugin.zip")),
                        server.url(QStringLiteral("/win/Pixvane.8li"))};
    for (const AddressCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The server is shared by the cases, so the log is emptied to make the count below belong
        // to this case alone.
        server.server().clearRequests();
        setup->cpuType = c.cpuType;
        setup->folder = c.hasCurrent ? std::optional<QString>(installation.path()) : std::nullopt;
        clock.advance(3000);
        auto *view = show<PixvaneDownloadDialog>(catalogue(c.os).showPixvaneDownloadDialog());
        EXPECT_EQ(view->bodyLabel()->text(), PixvaneDownloadDialog::bodyText(c.os == OsFamily::windows));

        tap(view->secondButton());
        // A refused case never completes, so the wait also ends when no download is running. The
        // requests and the toast then tell the two outcomes apart.
        ASSERT_TRUE(waitUntil([&] { return view->logic()->isComplete() || !view->logic()->state().downloading; }));
        if (c.expectedPath) {
            ASSERT_EQ(server.server().requests().size(), 1);
            EXPECT_EQ(server.server().requests()[0].path, QString::fromUtf8(c.expectedPath));
        } else {
            EXPECT_TRUE(server.server().requests().isEmpty());
            EXPECT_EQ(toast(), QString::fromUtf8(c.toast));
        }
        tap(view->closeIcon());
    }
}

TEST_F(PsDialogsTest, pluginDownload_aHostileNameIsReplacedAndAKnownFileIsReused)
{
    // Both sources of a name try to climb out of the folder. The address decodes from
    // /p/..%2F..%2Fx.8li to /p/../../x.8li, and the header, once its quoted backslashes are
    // unescaped, reads ..\..\x.8li. The file must still be stored as Pixvane.8li, directly in the
    // downloads folder.
    server.serve(QStringLiteral("/p/../../x.8li"),
                 {pluginBytes(), DownloadDouble::Fault::none, "attachment; filename=\"..\\\\..\\\\x.8li\""});
    setup->addresses.windows = server.url(QStringLiteral("/p/..%2F..%2Fx.8li"));
    auto *view = show<PixvaneDownloadDialog>(catalogue().showPixvaneDownloadDialog());
    tap(view->secondButton());
    ASSERT_TRUE(waitUntil([&] { return view->logic()->isComplete(); }));
    EXPECT_EQ(view->logic()->state().filePath, downloaded(QStringLiteral("Pixvane.8li")));
    EXPECT_EQ(filesInDownloads(), QStringList{QStringLiteral("Pixvane.8li")});
    tap(view->closeIcon());

    // With the plug-in's MD5 known, the file already there is taken as it is.
    setup->md5 = QString::fromLatin1(QCryptographicHash::hash(pluginBytes(), QCryptographicHash::Md5).toHex());
    // Drops the first download's request, so an empty log at the end proves that the second one
    // used the file on disk.
    server.server().clearRequests();
    view = show<PixvaneDownloadDialog>(catalogue().showPixvaneDownloadDialog());
    tap(view->secondButton());
    ASSERT_TRUE(waitUntil([&] { return view->logic()->isComplete(); }));
    EXPECT_TRUE(server.server().requests().isEmpty());
}

// One state of the installation and its plug-in folder, with the toast and the folders expected to
// open.
struct FolderCase {
    const char *name;
    OsFamily os;
    bool hasCurrent;
    bool pluginsExist;
    const char *toast;  // null: none
    bool opensPlugins;
    bool opensInstallation;
};

TEST_F(PsDialogsTest, openPsFolder_opensThePluginFolderOrSaysWhyNot)
{
    const QString plugins = installation.filePath(QStringLiteral("Plug-ins"));
    const FolderCase cases[] = {
        {"no installation", OsFamily::windows, false, false, PluginDownloadLogic::noCurrentToast, false, false},
        {"windows with Plug-ins", OsFamily::windows, true, true, nullptr, true, false},
        {"windows without Plug-ins", OsFamily::windows, true, false, PluginDownloadLogic::noPluginFolderToast, false, true},
        {"mac with Plug-ins", OsFamily::macos, true, true, nullptr, true, false},
        {"mac without Plug-ins", OsFamily::macos, true, false, PluginDownloadLogic::noPluginFolderToast, false, false},
    };
    for (const FolderCase &c : cases) {
        SCOPED_TRACE(c.name);
        setup->opened.clear();
        setup->folder = c.hasCurrent ? std::optional<QString>(installation.path()) : std::nullopt;
        // The path is given in each case, even when the directory is absent, so what decides is
        // whether it exists on disk.
        setup->plugins = plugins;
        // The directory outlives a case, so both branches are needed: the second case creates it,
        // and the third must remove it again.
        if (c.pluginsExist)
            QDir().mkpath(plugins);
        else
            QDir(plugins).removeRecursively();
        clock.advance(3000);
        auto *view = show<PixvaneDownloadDialog>(catalogue(c.os).showPixvaneDownloadDialog());

        tap(view->openFolderButton());

        QStringList expected;
        if (c.opensPlugins)
            expected.append(plugins);
        // Without Plug-ins, Windows falls back to opening the installation's folder beside the
        // toast, while macOS shows the toast alone.
        if (c.opensInstallation)
            expected.append(installation.path());
        EXPECT_EQ(setup->opened, expected);
        if (c.toast) {
            EXPECT_EQ(toast(), QString::fromUtf8(c.toast));
        }
        tap(view->closeIcon());
    }
}
