/*
 * Tests the download, check and start of an installer, partly on AppUpgradeLogic alone and partly
 * by tapping the buttons of a shown AppUpgradeDialog. Both take an entity from record() and fetch
 * it from the fixture's server into its downloads folder. The usual path is confirm(), a wait
 * until finished(), then install(), with the md5 deciding in between whether the file is kept.
 * Programs go to a recording runner and toasts to a list, so nothing is launched; the system
 * passed to collaborators() selects what install() does.
 */
#include "download_dialog_fixture.h"
#include "photoshop/recording_process_runner.h"
#include "support/test_support.h"
#include "support/virtual_timer_service.h"
#include "ui/controls/pill_button.h"
#include "ui/controls/progress_pill.h"
#include "ui/controls/valid_hit.h"
#include "ui/dialogs/app_upgrade_dialog.h"
#include "ui/dialogs/app_upgrade_logic.h"
#include "ui/dialogs/dialog_overlay.h"
#include "ui/uix.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using TestSupport::settle;
using TestSupport::waitUntil;

namespace {

// The same seed and size give the same bytes, so a test can build the body twice and compare md5
// sums; another seed gives a file of equal length with other content. Each 97th byte is
// overwritten with the low seven bits of its index, so the file is not one repeated byte: index 97
// holds 97, index 194 holds 66.
QByteArray installerBytes(char seed, int size = 120 * 1024)
{
    QByteArray out(size, seed);
    for (int i = 0; i < size; i += 97)
        out[i] = char(i & 0x7F);
    return out;
}

// toHex() writes lower-case digits; the upper-case test converts the result itself.
QString md5Of(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

// WriteOnly empties an existing file first, which the test that swaps a checked installer relies
// on. A failed ASSERT leaves only this helper, not the test that called it.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A file that cannot be opened reads as empty, so comparing it with a non-empty body fails as it
// should.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class AppUpgradeTest : public DownloadDialogFixture {
protected:
    // The md5 is passed in and not computed from what the server holds, so a test can make the two
    // disagree. With forceUpdate 0 the dialog has a cancel button, with 1 it has none.
    NewVersionEntity record(const QString &path, const QString &md5, int forceUpdate = 0) const
    {
        NewVersionEntity entity;
        entity.title = QStringLiteral("Pixvane 2.0");
        entity.infoCode = QStringLiteral("What is new");
        entity.cancelText = QStringLiteral("Later");
        entity.confirmText = QStringLiteral("Update");
        entity.completeText = QStringLiteral("Install");
        entity.url = server.url(path);
        entity.md5 = md5;
        entity.forceUpdate = forceUpdate;
        return entity;
    }
    AppUpgradeLogic::Collaborators collaborators(OsFamily os)
    {
        AppUpgradeLogic::Collaborators with;
        with.runner = &runner;
        with.os = os;
        with.fallbackFolder = QStringLiteral("/nonexistent-fallback");
        // The callback captures the fixture, so a logic object must not outlive it.
        with.centreToast = [this](const QString &text) { toasts.append(text); };
        return with;
    }
    // The caller owns the returned object; the tests put it into a unique_ptr at once.
    AppUpgradeLogic *logicFor(NewVersionEntity entity, OsFamily os = OsFamily::windows)
    {
        return new AppUpgradeLogic(std::move(entity), collaborators(os));
    }
    // Shows the dialog as the main frame does, with a mask that a tap does not close.
    AppUpgradeDialog *show(NewVersionEntity entity, OsFamily os = OsFamily::windows)
    {
        overlay = AppUpgradeDialog::show(uix, std::move(entity), collaborators(os), texts());
        settle();
        // Null when the overlay is already gone or holds another view.
        return overlay ? qobject_cast<AppUpgradeDialog *>(overlay->view()) : nullptr;
    }
    // True for success and for failure alike, so a broken download ends the wait at once instead
    // of running into its timeout; the test then checks which of the two it was.
    bool finished(const AppUpgradeLogic &logic) const
    {
        return logic.canInstall() || logic.state().failure != AppUpgradeLogic::Failure::none;
    }
    RecordingProcessRunner runner;
    QStringList toasts;
};

TEST_F(AppUpgradeTest, checkedInstaller_isDownloadedWithAVersionAndStartedWithItsSwitch)
{
    const QByteArray body = installerBytes('a');
    server.serve(QStringLiteral("/files/PixvaneSetup-2.0.exe"), {body});
    // The version in the query is the virtual clock's reading. The clock is moved first so that it
    // is not at its starting value, and not again, so the query can be compared exactly below.
    clock.advance(1234);
    std::unique_ptr<AppUpgradeLogic> logic(logicFor(record(QStringLiteral("/files/PixvaneSetup-2.0.exe"), md5Of(body))));

    logic->confirm();
    ASSERT_TRUE(waitUntil([&] { return finished(*logic); }));

    EXPECT_TRUE(logic->canInstall());
    EXPECT_EQ(logic->state().progressText, QStringLiteral("100.0%"));
    EXPECT_EQ(logic->state().filePath, downloaded(QStringLiteral("PixvaneSetup-2.0.exe")));
    EXPECT_EQ(readFile(logic->state().filePath), body);
    const QList<RecordedRequest> requests = server.requestsTo(QStringLiteral("/files/PixvaneSetup-2.0.exe"));
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].rawQuery, QByteArray("v=") + QByteArray::number(clock.nowMs()));

    logic->install();
    ASSERT_TRUE(waitUntil([&] { return !runner.calls.isEmpty(); }));
    EXPECT_EQ(runner.calls[0].program, logic->state().filePath);
    // The spaces around the word belong to the expected value: one single argument, passed as it
    // stands.
    EXPECT_EQ(runner.calls[0].arguments, QStringList{QStringLiteral(" start ")});
    EXPECT_TRUE(runner.calls[0].detached);
}

TEST_F(AppUpgradeTest, addressWithAQuery_getsItsVersionJoinedWithAmpersand)
{
    const QByteArray body = installerBytes('q');
    server.serve(QStringLiteral("/setup.exe"), {body});
    // The address has a query already, so the version must follow an ampersand and not a second
    // question mark. The query must stay out of the file name too: the file is expected as
    // setup.exe.
    NewVersionEntity entity = record(QStringLiteral("/setup.exe?sig=abc"), md5Of(body));
    std::unique_ptr<AppUpgradeLogic> logic(logicFor(entity));

    logic->confirm();
    ASSERT_TRUE(waitUntil([&] { return finished(*logic); }));

    EXPECT_TRUE(logic->canInstall());
    ASSERT_EQ(server.requestsTo(QStringLiteral("/setup.exe")).size(), 1);
    EXPECT_EQ(server.requestsTo(QStringLiteral("/setup.exe"))[0].rawQuery,
              QByteArray("sig=abc&v=") + QByteArray::number(clock.nowMs()));
    EXPECT_EQ(logic->state().filePath, downloaded(QStringLiteral("setup.exe")));
}

TEST_F(AppUpgradeTest, md5Mismatch_deletesTheFileSaysSoAndNeverStartsIt)
{
    server.serve(QStringLiteral("/setup.exe"), {installerBytes('b')});
    // The server sends the 'b' file while the record carries the md5 of the 'c' file. Both have
    // the same length, so only the content check can tell them apart.
    std::unique_ptr<AppUpgradeLogic> logic(logicFor(record(QStringLiteral("/setup.exe"), md5Of(installerBytes('c')))));

    logic->confirm();
    ASSERT_TRUE(waitUntil([&] { return finished(*logic); }));

    EXPECT_EQ(logic->state().failure, AppUpgradeLogic::Failure::check);
    EXPECT_FALSE(logic->canInstall());
    EXPECT_TRUE(filesInDownloads().isEmpty()) << filesInDownloads().join(QLatin1Char(' ')).toStdString();
    // Called although canInstall() is false: install() must refuse by itself and not rely on a
    // disabled button. settle() gives a wrongly started program the time to show up in the list.
    logic->install();
    settle();
    EXPECT_TRUE(runner.calls.isEmpty());
}

TEST_F(AppUpgradeTest, md5InUpperCase_matchesTheDownloadedFile)
{
    const QByteArray body = installerBytes('u');
    server.serve(QStringLiteral("/setup.exe"), {body});
    std::unique_ptr<AppUpgradeLogic> logic(logicFor(record(QStringLiteral("/setup.exe"), md5Of(body).toUpper())));

    logic->confirm();
    ASSERT_TRUE(waitUntil([&] { return finished(*logic); }));

    EXPECT_TRUE(logic->canInstall());
}

TEST_F(AppUpgradeTest, fileAlreadyThereWithTheRecordsMd5_isTakenWithoutADownload)
{
    const QByteArray body = installerBytes('e');
    writeFile(downloaded(QStringLiteral("setup.exe")), body);
    // The server offers other bytes than the record's md5 stands for, so if the program downloaded
    // after all, the check would fail and canInstall() would be false.
    server.serve(QStringLiteral("/setup.exe"), {installerBytes('x')});
    std::unique_ptr<AppUpgradeLogic> logic(logicFor(record(QStringLiteral("/setup.exe"), md5Of(body))));

    logic->confirm();
    ASSERT_TRUE(waitUntil([&] { return finished(*logic); }));

    EXPECT_TRUE(logic->canInstall());
    EXPECT_EQ(logic->state().progressText, QStringLiteral("100.0%"));
    EXPECT_TRUE(server.requestsTo(QStringLiteral("/setup.exe")).isEmpty());
}

TEST_F(AppUpgradeTest, installerChangedAfterItsCheck_isDeletedInsteadOfStarted)
{
    const QByteArray body = installerBytes('r');
    server.serve(QStringLiteral("/setup.exe"), {body});
    std::unique_ptr<AppUpgradeLogic> logic(logicFor(record(QStringLiteral("/setup.exe"), md5Of(body))));
    logic->confirm();
    ASSERT_TRUE(waitUntil([&] { return finished(*logic); }));
    // The file is swapped after it passed its check, so the earlier result no longer holds;
    // install() has to compute the md5 again just before starting it.
    writeFile(logic->state().filePath, installerBytes('z'));

    logic->install();
    // install() checks asynchronously, so the failure has to be waited for before the empty call
    // list means anything.
    ASSERT_TRUE(waitUntil([&] { return logic->state().failure != AppUpgradeLogic::Failure::none; }));

    EXPECT_EQ(logic->state().failure, AppUpgradeLogic::Failure::check);
    EXPECT_TRUE(runner.calls.isEmpty());
    EXPECT_FALSE(QFile::exists(logic->state().filePath));
}

TEST_F(AppUpgradeTest, onMacos_theInstallerIsShownInTheFileBrowserWithAToast)
{
    const QByteArray body = installerBytes('m');
    server.serve(QStringLiteral("/Pixvane.dmg"), {body});
    std::unique_ptr<AppUpgradeLogic> logic(logicFor(record(QStringLiteral("/Pixvane.dmg"), md5Of(body)), OsFamily::macos));
    // The answer for `open` is laid in before install() runs the command.
    runner.answers.insert(QStringLiteral("open"), RecordingProcessRunner::answer({}));
    logic->confirm();
    ASSERT_TRUE(waitUntil([&] { return finished(*logic); }));

    logic->install();
    ASSERT_TRUE(waitUntil([&] { return !runner.calls.isEmpty(); }));

    EXPECT_EQ(toasts, QStringList{QStringLiteral("请双击安装：Pixvane.dmg")});
    EXPECT_EQ(runner.calls[0].program, QStringLiteral("open"));
    // With -R, `open` shows the file selected in its folder and does not open it.
    EXPECT_EQ(runner.calls[0].arguments, (QStringList{QStringLiteral("-R"), logic->state().filePath}));
    EXPECT_FALSE(runner.calls[0].detached);
}

// Where no installer runs, Install says in the dialog where the checked file lies, and runs nothing.
TEST_F(AppUpgradeTest, elsewhere_installShowsWhereTheCheckedInstallerLies_andRunsNothing)
{
    const QByteArray body = installerBytes('l');
    server.serve(QStringLiteral("/pixvane-2.0.tar.gz"), {body});
    // Only this one text is replaced, by one with words on both sides of %s, so the check below
    // shows that the path lands in the middle; the other keys keep the fixture's texts.
    const DialogTexts withPlace{[](LangKey key) {
                                    return key == LangKey::upgrade_saved_to ? QStringLiteral("saved as %s; install it")
                                                                            : textOf(key);
                                },
                                {}};
    overlay = AppUpgradeDialog::show(uix, record(QStringLiteral("/pixvane-2.0.tar.gz"), md5Of(body)),
                                     collaborators(OsFamily::other), withPlace);
    settle();
    auto *view = qobject_cast<AppUpgradeDialog *>(overlay->view());
    ASSERT_NE(view, nullptr);
    // The right button is tapped twice in this test: here it starts the download, and once the
    // file is checked it means Install.
    tap(view->rightButton());
    ASSERT_TRUE(waitUntil([&] { return view->logic()->canInstall(); }));
    settle();
    // The description gives way to the progress during the download; install() brings it back with
    // the path in it.
    EXPECT_FALSE(view->descLabel()->isVisible());

    tap(view->rightButton());
    ASSERT_TRUE(waitUntil([&] { return view->descLabel()->isVisible(); }));
    const QString path = QDir::toNativeSeparators(downloaded(QStringLiteral("pixvane-2.0.tar.gz")));
    EXPECT_EQ(view->descLabel()->text(), QStringLiteral("saved as ") + path + QStringLiteral("; install it"));
    EXPECT_EQ(readFile(path), body);
    EXPECT_TRUE(runner.calls.isEmpty());
    EXPECT_TRUE(isOpen());
}

TEST_F(AppUpgradeTest, hostileFileName_isSavedUnderTheFixedNameInTheDownloadsFolder)
{
    const QByteArray body = installerBytes('h');
    // The double decodes the path it records; the program must not.
    server.serve(QStringLiteral("/files/../../evil.exe"),
                 {body, DownloadDouble::Fault::none, "attachment; filename=\"../../evil.exe\""});
    // %2F is an encoded slash, so the last part of the address is `..%2F..%2Fevil.exe`, which
    // decodes to a path two folders up. The response header offers the same kind of name. Neither
    // may be used, and the fixed name takes their place.
    NewVersionEntity entity = record(QStringLiteral("/files/..%2F..%2Fevil.exe"), md5Of(body));
    std::unique_ptr<AppUpgradeLogic> logic(logicFor(entity));

    logic->confirm();
    ASSERT_TRUE(waitUntil([&] { return finished(*logic); }));

    EXPECT_TRUE(logic->canInstall());
    EXPECT_EQ(logic->state().filePath, downloaded(QStringLiteral("PixvaneSetup.exe")));
    EXPECT_EQ(filesInDownloads(), QStringList{QStringLiteral("PixvaneSetup.exe")});
    // Looks beside the downloads folder as well, since a listing of the folder itself would not
    // show a file written outside it.
    EXPECT_FALSE(QFile::exists(QDir(downloads.path()).absoluteFilePath(QStringLiteral("../evil.exe"))));
}

TEST_F(AppUpgradeTest, view_showsTheRecordAndSwapsConfirmForAnInstallButtonThatWaitsForTheFile)
{
    const QByteArray body = installerBytes('v');
    // The slow body leaves time to look at the dialog and to tap Install while the download is
    // still on its way.
    server.serve(QStringLiteral("/setup.exe"), {body, DownloadDouble::Fault::slow});
    AppUpgradeDialog *view = show(record(QStringLiteral("/setup.exe"), md5Of(body)));

    EXPECT_TRUE(view->descLabel()->isVisible());
    EXPECT_EQ(view->descLabel()->text(), QStringLiteral("What is new"));
    EXPECT_FALSE(view->progressBar()->isVisible());
    ASSERT_NE(view->cancelButton(), nullptr);
    EXPECT_EQ(view->cancelButton()->text(), QStringLiteral("Later"));
    EXPECT_EQ(view->rightButton()->text(), QStringLiteral("Update"));

    tap(view->rightButton());
    ASSERT_TRUE(waitUntil([&] { return view->logic()->state().progress > 0; }));
    EXPECT_TRUE(view->progressBar()->isVisible());
    EXPECT_FALSE(view->descLabel()->isVisible());
    EXPECT_EQ(view->rightButton()->text(), QStringLiteral("Install"));
    // The label already reads Install, but the file is neither complete nor checked, so this tap
    // must have no effect.
    tap(view->rightButton());
    EXPECT_TRUE(runner.calls.isEmpty()) << "install waits for the checked file";

    ASSERT_TRUE(waitUntil([&] { return view->logic()->canInstall(); }));
    settle();
    EXPECT_EQ(view->progressBar()->text(), QStringLiteral("100.0%"));
    // The same tap as before, now with a checked file, starts the installer.
    tap(view->rightButton());
    ASSERT_TRUE(waitUntil([&] { return !runner.calls.isEmpty(); }));
    EXPECT_TRUE(isOpen()) << "the dialog stays open after the installer starts";
}

TEST_F(AppUpgradeTest, forcedUpdate_hasNoWayOutButAFailedDownloadOffersARetry)
{
    const QByteArray body = installerBytes('f');
    // Nothing is served at this address yet, so the first download is bound to fail.
    AppUpgradeDialog *view = show(record(QStringLiteral("/setup.exe"), md5Of(body), 1));
    EXPECT_EQ(view->cancelButton(), nullptr);
    // A point in the corner of the overlay, on the mask and outside the dialog.
    QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(3, 3));
    settle();
    ASSERT_TRUE(isOpen()) << "a tap on the mask does not close it";

    tap(view->rightButton());
    ASSERT_TRUE(waitUntil([&] { return view->logic()->state().failure != AppUpgradeLogic::Failure::none; }));
    settle();
    EXPECT_EQ(view->logic()->state().failure, AppUpgradeLogic::Failure::download);
    EXPECT_TRUE(view->descLabel()->isVisible());
    EXPECT_EQ(view->descLabel()->text(), textOf(LangKey::upgrade_download_failed));
    EXPECT_EQ(view->rightButton()->text(), textOf(LangKey::download_again));
    // The failure adds a retry but no way to leave: the update is still forced.
    EXPECT_EQ(view->cancelButton(), nullptr);

    // Served only now, so the retry meets a working address. The count of 2 below is the failed
    // request plus this one.
    server.serve(QStringLiteral("/setup.exe"), {body});
    tap(view->rightButton());
    ASSERT_TRUE(waitUntil([&] { return view->logic()->canInstall(); }));
    EXPECT_EQ(server.requestsTo(QStringLiteral("/setup.exe")).size(), 2);
}

// An installer offered over plain http is never fetched; the dialog says why instead of blaming
// the network, and offers no retry that could never succeed.
TEST_F(AppUpgradeTest, anHttpInstallerAddress_isRefusedWithItsReasonAndNoRetry)
{
    // Both kinds of update are tried, because they differ in what remains after the refusal: the
    // optional one keeps its cancel button, while the forced one is left with no button at all.
    for (const int forced : {0, 1}) {
        SCOPED_TRACE(forced);
        NewVersionEntity entity = record(QStringLiteral("/setup.exe"), md5Of(installerBytes('h')), forced);
        // Only the scheme changes; host, port and path still lead to the test server, so a request
        // made in spite of the refusal would be counted there.
        entity.url.replace(QStringLiteral("https://"), QStringLiteral("http://"));
        AppUpgradeDialog *view = show(entity);
        tap(view->rightButton());
        ASSERT_TRUE(waitUntil([&] { return view->logic()->state().failure != AppUpgradeLogic::Failure::none; }));
        settle();
        EXPECT_EQ(view->logic()->state().failure, AppUpgradeLogic::Failure::refused);
        EXPECT_TRUE(view->descLabel()->isVisible());
        EXPECT_EQ(view->descLabel()->text(), textOf(LangKey::upgrade_address_refused));
        EXPECT_EQ(view->rightButton(), nullptr) << "no retry";
        EXPECT_EQ(view->cancelButton() != nullptr, forced == 0);
        // No button is left to tap, so the logic is called directly: the refusal must hold there
        // as well and not only in the view.
        view->logic()->confirm();
        settle();
        EXPECT_EQ(view->logic()->state().failure, AppUpgradeLogic::Failure::refused);
        EXPECT_TRUE(server.requestsTo(QStringLiteral("/setup.exe")).isEmpty());
        // Closed through uix because the forced round has no cancel button, and so that the next
        // round starts without a dialog on screen.
        TestSupport::runTask(uix->closeDialog());
        settle();
    }
}

TEST_F(AppUpgradeTest, closingTheDialogMidDownload_endsItAndLeavesNoPartialFile)
{
    // 400 KiB sent slowly instead of the usual 120 KiB, so the download is still running when the
    // dialog is cancelled.
    server.serve(QStringLiteral("/setup.exe"), {installerBytes('s', 400 * 1024), DownloadDouble::Fault::slow});
    AppUpgradeDialog *view = show(record(QStringLiteral("/setup.exe"), md5Of(installerBytes('s', 400 * 1024))));
    tap(view->rightButton());
    // Waiting for some progress makes sure that the cancel meets a download under way and not one
    // that has yet to begin.
    ASSERT_TRUE(waitUntil([&] { return view->logic()->state().progress > 0; }));

    tap(view->cancelButton());
    ASSERT_TRUE(waitUntil([&] { return !overlay; }));
    // Longer than the rest of the slow body would take.
    QTest::qWait(900);

    EXPECT_TRUE(filesInDownloads().isEmpty()) << filesInDownloads().join(QLatin1Char(' ')).toStdString();
}
