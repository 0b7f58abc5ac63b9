/*
 * Clicks and types through the page that lists Photoshop installations and through its add and
 * edit dialog, then compares tiles, toasts and the JSON list file with what a user should get.
 * SetUp builds the texts, the window message endpoint and the store; a test that needs entries
 * puts them into the store and then calls open(), which builds the page on top of them. Page and
 * store share one list file, so a test can compare the screen with the disk after each step.
 * Messages between windows go through a recording transport, which also lets a test play the
 * sending window.
 */
#include "core/event_bus.h"
#include "core/global_events.h"
#include "core/i18n.h"
#include "core/json.h"
#include "core/sp.h"
#include "fleet/fleet_endpoint.h"
#include "fleet/recording_transport.h"
#include "fleet/window_fleet.h"
#include "photoshop/photoshop_setting_manager.h"
#include "platform/file_picker.h"
#include "support/language_switch.h"
#include "support/recording_window_controller.h"
#include "support/test_support.h"
#include "toolwin/photo_shop_item_view.h"
#include "toolwin/photo_shop_setting_view.h"
#include "toolwin/ps_config_dialog.h"
#include "ui/controls/pill_button.h"
#include "ui/controls/valid_hit.h"
#include "ui/dialogs/common_center_dialog.h"
#include "ui/dialogs/dialog_overlay.h"
#include "ui/dialogs/tip_dialog_widgets.h"
#include "ui/toast_view.h"
#include "ui/uix.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using TestSupport::drainEvents;
using TestSupport::waitUntil;

namespace {

// The settings window's page offscreen, on a real list file in a temporary folder.
struct PsSettingFixture : testing::Test {
    // Each test gets its own folder, which holds the list file, the fake installations and the
    // environment folder, so no test sees another's entries.
    QTemporaryDir folder;
    std::shared_ptr<RecordingTransport> host = std::make_shared<RecordingTransport>();
    // The id 30 is also the one the endpoint gets in SetUp, and messages must carry it as windowId
    // to take effect here.
    std::shared_ptr<RecordingWindowController> controller = std::make_shared<RecordingWindowController>(30);
    std::shared_ptr<I18N> texts;
    std::shared_ptr<UIX> uix;
    std::shared_ptr<PhotoshopSettingManager> store;
    std::unique_ptr<QWidget> window;
    // Owned by `window` as its child. Resetting the window deletes the page but leaves this
    // pointer as it was, so call open() before using it again.
    PhotoShopSettingView *page = nullptr;

    // Gives the path without creating the file. Some tests rely on that: the file being absent
    // proves that nothing has been saved yet.
    QString listFile() const { return PhotoshopSettingManager::filePathIn(folder.filePath(QStringLiteral("usr"))); }

    // Creates an empty file marked executable for its owner and returns its path, so "PS 2023"
    // gives Programs/PS 2023/ps-sim under the test folder. Installations differ by folder alone,
    // as the file name is the same for all of them.
    QString install(const QString &version)
    {
        const QString path = folder.filePath(QStringLiteral("Programs/") + version + QStringLiteral("/ps-sim"));
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
        return path;
    }

    // An installation noted with its version: every stand-in here is named ps-sim.
    PhotoshopItem noted(const QString &version) { return PhotoshopItem{install(version), version, {}, {}}; }

    void SetUp() override
    {
        // ValidHit keeps its state outside the fixture, so it is cleared here as well as before
        // each click in tap().
        ValidHit::resetForTests();
        texts = TestSupport::freshTexts();
        auto endpoint = FleetEndpoint::create(30);
        endpoint->setTransport(host);
        WindowFleet::setEndpoint(endpoint);
        PhotoshopSettingManager::Environment environment;
        // Selects the rules the tests below call the Linux ones, whatever system the test runs on.
        environment.os = OsFamily::other;
        environment.envDir = folder.filePath(QStringLiteral("env"));
        // Looks the text up at the time of the call, so the store's messages follow a later
        // language switch. It reaches `texts` through the fixture, which must therefore still
        // exist when the store asks for a text.
        environment.texts = [this](LangKey key) { return texts->text(key); };
        store = std::make_shared<PhotoshopSettingManager>(listFile(), environment);
    }

    // Can run several times in one test, provided the previous window was reset first. Every call
    // makes a new UIX, so no dialog or toast of the earlier window is left in it.
    void open()
    {
        window = std::make_unique<QWidget>();
        window->resize(594, 402);
        // Captures the bare window pointer, so this UIX must not be asked for its window once the
        // window is gone.
        uix = std::make_shared<UIX>([w = window.get()] { return w; }, texts);
        PhotoShopSettingView::Collaborators with;
        with.texts = texts;
        with.uix = uix;
        with.tips = std::make_shared<TipDialogWidgets>(uix, DialogTexts::fromI18N(texts), nullptr);
        with.store = store;
        page = new PhotoShopSettingView(controller, RouteSettings{QStringLiteral("PS_SETTING"), nullptr}, with,
                                        window.get());
        // The window has no layout to stretch its child, so the page is given its size by hand.
        page->resize(window->size());
        window->show();
        // Lets work queued while the page was built and shown run first, so tests find the tiles
        // loaded and the first message recorded.
        drainEvents();
    }

    void TearDown() override
    {
        // The window goes first, while the endpoint and the texts it uses still exist. Events it
        // leaves behind are drained before the endpoint is taken away.
        window.reset();
        drainEvents();
        WindowFleet::setEndpoint(nullptr);
        SP::closeForTests();
    }

    void tap(QWidget *widget)
    {
        // A failed ASSERT leaves this helper but not the test that called it, which is why tests
        // check dialog() themselves before using it further.
        ASSERT_NE(widget, nullptr);
        ValidHit::resetForTests();
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
        drainEvents();
    }

    // Null while no installation dialog is open, which the tests use as the sign that it has
    // closed. Ask again after each tap instead of keeping the pointer.
    PSConfigDialog *dialog() const { return page->configDialog(); }

    // Taps the dialog's file icon and answers the file picker it opens like a user: `path` chosen,
    // or the picker cancelled when there is none.
    void pickInDialog(const std::optional<QString> &path)
    {
        ASSERT_NE(dialog(), nullptr);
        tap(dialog()->fileIcon());
        QFileDialog *picker = nullptr;
        // The picker may appear some time after the tap, so the top-level widgets are searched
        // repeatedly until a visible file dialog turns up.
        ASSERT_TRUE(waitUntil([&] {
            for (QWidget *widget : QApplication::topLevelWidgets())
                if (auto *shown = qobject_cast<QFileDialog *>(widget); shown && shown->isVisible())
                    picker = shown;
            return picker != nullptr;
        }, 20000));
        if (!path) {
            picker->reject();
            return;
        }
        // Typed into its name box, as selectFile() leaves alone the box that has the focus.
        auto *nameBox = picker->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(nameBox, nullptr);
        nameBox->setText(*path);
        // Ends the dialog through the base class, because done() is protected in QFileDialog. This
        // also goes around the picker's own check of the name on accepting, so a missing file or a
        // folder reaches the page's checks.
        static_cast<QDialog *>(picker)->done(QDialog::Accepted);
    }

    // Reads the file anew on each call, so it shows what is on disk and not what the store holds
    // in memory. A file that cannot be opened gives a default Json.
    Json fileJson() const
    {
        QFile file(listFile());
        return file.open(QIODevice::ReadOnly) ? Json::parse(file.readAll().toStdString()) : Json();
    }

    // Empty when no toast is up, so a comparison with a real message also proves that one is
    // shown.
    QString toastText() const
    {
        ToastView *toast = uix->shownToast();
        return toast ? toast->message() : QString();
    }

    // Names in the order of the tiles. The cast is unchecked and relies on tiles() returning
    // PhotoShopItemView objects.
    QStringList tileNames() const
    {
        QStringList names;
        for (QWidget *tile : page->tiles())
            names << static_cast<PhotoShopItemView *>(tile)->entry().name;
        return names;
    }

    // Index of the first tile marked as current, or -1 when none is, so an empty list also gives
    // -1.
    int currentTile() const
    {
        const QList<QWidget *> tiles = page->tiles();
        for (int i = 0; i < tiles.size(); ++i) {
            if (static_cast<PhotoShopItemView *>(tiles[i])->isCurrent())
                return i;
        }
        return -1;
    }
};

} // namespace

TEST_F(PsSettingFixture, opensOnAnEmptyList_andTellsTheMainWindowItOpened)
{
    open();
    EXPECT_TRUE(page->tiles().isEmpty());
    EXPECT_NE(page->addButton(), nullptr);
    // Checked with ASSERT because the next lines index into the list. The page sends this message
    // by itself while it opens.
    ASSERT_FALSE(host->calls.empty());
    EXPECT_EQ(host->calls[0].method, QStringLiteral("disable_main_control"));
    EXPECT_EQ(host->calls[0].arguments["targetWindowId"], 0);

    // Called directly in place of a real focus change. The newest recorded call is checked, as the
    // one from opening is still in front of it.
    page->onWindowFocus();
    drainEvents();
    EXPECT_EQ(host->calls.back().method, QStringLiteral("multi_window_onfocus"));
}

TEST_F(PsSettingFixture, addingThroughTheDialog_savesIt_firstInTheList_whileTheCurrentOneStaysCurrent)
{
    ASSERT_TRUE(TestSupport::runTask(store->add(true, noted(QStringLiteral("PS 2023")))).ok());
    open();
    ASSERT_EQ(tileNames(), QStringList{QStringLiteral("PS 2023")});

    tap(page->addButton());
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(dialog()->deleteButton(), nullptr);
    EXPECT_EQ(dialog()->pathBox()->placeholderText(), texts->text(LangKey::select_ps_install_path));
    EXPECT_EQ(dialog()->notesBox()->placeholderText(), texts->text(LangKey::ps_version_notes_hint));

    const QString beta = install(QStringLiteral("PS 2024 Beta"));
    // Typed key by key, so the box receives the input as it would from a user, unlike with
    // setText().
    QTest::keyClicks(dialog()->pathBox(), beta);
    QTest::keyClicks(dialog()->notesBox(), QStringLiteral("Beta"));
    tap(dialog()->saveButton());
    EXPECT_TRUE(waitUntil([&] { return dialog() == nullptr; }));

    EXPECT_EQ(tileNames(), (QStringList{QStringLiteral("Beta"), QStringLiteral("PS 2023")}));
    // The new entry takes index 0 and pushes "PS 2023" from 0 to 1. The current index has to move
    // with it, or the new entry would become current unasked.
    EXPECT_EQ(currentTile(), 1);
    const Json saved = fileJson();
    EXPECT_EQ(saved["photoshops"][0]["path"], beta.toStdString());
    EXPECT_EQ(saved["photoshops"][0]["exec"], "ps-sim");
    EXPECT_EQ(saved["current_index"], 1);
}

TEST_F(PsSettingFixture, aRefusedPath_keepsTheDialogOpenWithWhatWasTyped)
{
    open();
    tap(page->addButton());
    ASSERT_NE(dialog(), nullptr);
    const QString missing = folder.filePath(QStringLiteral("Programs/none/ps-sim"));
    QTest::keyClicks(dialog()->pathBox(), missing);
    tap(dialog()->saveButton());
    drainEvents();
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(dialog()->pathBox()->text(), missing);
    // The wording can be given literally because the texts start in zh_CN. It says that the chosen
    // file path does not exist.
    EXPECT_EQ(toastText(), QStringLiteral("您选择的文件路径不存在"));
    EXPECT_FALSE(QFileInfo::exists(listFile()));
    EXPECT_TRUE(page->tiles().isEmpty());
}

// On Linux no Photoshop lies anywhere: a save without a path says where this build's stand-in
// lies, in the window's language, and the dialog stays open. A pick cancelled changes nothing and
// says nothing: the user chose nothing wrong.
TEST_F(PsSettingFixture, noPathSaved_saysWhereTheLinuxStandInLies_inTheWindowsLanguage_andACancelledPickSaysNothing)
{
    for (const Lang lang : {Lang::zh_CN, Lang::en_US}) {
        SCOPED_TRACE(langCode(lang).toStdString());
        // The language is set before open(), so page and dialog are built in it from the start.
        TestSupport::runTask(texts->setLang(lang));
        open();
        tap(page->addButton());
        ASSERT_NE(dialog(), nullptr);
        const QString tip = texts->text(LangKey::select_ps_linux);
        ASSERT_FALSE(tip.isEmpty());
        // A text equal to its key name would mean the translation is missing, and the toast check
        // below would then pass without proving anything.
        ASSERT_NE(tip, langKeyName(LangKey::select_ps_linux));

        tap(dialog()->saveButton());
        EXPECT_TRUE(waitUntil([&] { return toastText() == tip; })) << toastText().toStdString();
        ASSERT_NE(dialog(), nullptr);

        const QString typed = QStringLiteral("typed before the pick");
        QTest::keyClicks(dialog()->pathBox(), typed);
        const QString marker = QStringLiteral("before the pick");
        // A known toast is put up first. If it is still the one shown after the cancel, no other
        // message has replaced it.
        uix->showToast(marker);
        pickInDialog(std::nullopt);
        // The check waits for the picker to be closed and the events drained, so a toast sent late
        // by the cancel would be seen too.
        ASSERT_TRUE(waitUntil([] { return !FilePicker::isPickerOpen(); }));
        drainEvents();
        EXPECT_EQ(toastText(), marker);
        ASSERT_NE(dialog(), nullptr);
        EXPECT_EQ(dialog()->pathBox()->text(), typed);
        EXPECT_FALSE(QFileInfo::exists(listFile()));
        // Closes this language's window together with its open dialog, so the next round starts
        // from a new page.
        window.reset();
        drainEvents();
    }
}

// On Linux only what stands in for Photoshop is taken: the pick says at once why anything else is
// not, and so does a save of the same path typed into the box.
TEST_F(PsSettingFixture, onLinux_onlyAStandInForPhotoshopIsTaken_andARefusalIsToldAtThePickAndAtTheSave)
{
    // Listed with a path and no version or note, so a refusal as a duplicate has just the path to
    // go by.
    const QString listed = install(QStringLiteral("PS 2023"));
    ASSERT_TRUE(TestSupport::runTask(store->add(true, PhotoshopItem{listed, {}, {}, {}})).ok());
    // The demo's launcher: a script of that name in the demo's environment folder.
    const QString launcher = folder.filePath(QStringLiteral("env/ps-sim"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(launcher).path()));
    {
        // The inner block closes the script, so its contents are on disk before the page examines
        // it.
        QFile script(launcher);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nexec true\n");
        ASSERT_TRUE(script.setPermissions(script.permissions() | QFileDevice::ExeOwner));
    }
    // A real program that can be run, which shows that being executable is not enough to be
    // accepted.
    const QString ls = QStandardPaths::findExecutable(QStringLiteral("ls"));
    ASSERT_FALSE(ls.isEmpty());
    open();
    const QString tip = texts->text(LangKey::select_ps_linux);
    const QString missing = QStringLiteral("您选择的文件路径不存在");
    struct Case {
        const char *label;
        QString path;
        QString toast;  // empty: taken
    };
    // The accepted case stands last because its path stays in the box, while each refused case
    // must find the box empty.
    const Case cases[] = {
        {"the system's ls", ls, tip},
        {"a folder", folder.filePath(QStringLiteral("env")), tip},
        {"a missing file", folder.filePath(QStringLiteral("Programs/none/ps-sim")), missing},
        {"an installation listed already", listed, QStringLiteral("该版本 Photoshop 已添加过了")},
        {"the demo's launcher", launcher, {}},
    };
    // Compared after every refused save, so a change to any field of the list would show, not just
    // an extra entry.
    const Json listBefore = fileJson();
    // One dialog serves all the cases, which also proves that no refusal closes it.
    tap(page->addButton());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_NE(dialog(), nullptr);
        const QString marker = QStringLiteral("before the pick");
        uix->showToast(marker);
        pickInDialog(c.path);
        if (c.toast.isEmpty()) {
            EXPECT_TRUE(waitUntil([&] { return dialog()->pathBox()->text() == c.path; }));
            EXPECT_EQ(toastText(), marker);
            continue;
        }
        EXPECT_TRUE(waitUntil([&] { return toastText() == c.toast; })) << toastText().toStdString();
        EXPECT_TRUE(dialog()->pathBox()->text().isEmpty());

        // Pick and save are refused with the same words. Without the marker in between, the toast
        // left by the pick would satisfy the check on the save.
        uix->showToast(marker);
        // Set directly, so the path reaches the save without having passed the check made at a
        // pick.
        dialog()->pathBox()->setText(c.path);
        tap(dialog()->saveButton());
        EXPECT_TRUE(waitUntil([&] { return toastText() == c.toast; })) << toastText().toStdString();
        ASSERT_NE(dialog(), nullptr);
        EXPECT_EQ(dialog()->pathBox()->text(), c.path);
        EXPECT_EQ(fileJson(), listBefore);
        // The next case expects an empty box after its refused pick, so the typed path must go.
        dialog()->pathBox()->clear();
    }

    // Typed with blanks around it, as a pasted path often comes: saved without them.
    dialog()->pathBox()->clear();
    QTest::keyClicks(dialog()->pathBox(), QStringLiteral("  ") + launcher + QStringLiteral(" "));
    tap(dialog()->saveButton());
    EXPECT_TRUE(waitUntil([&] { return dialog() == nullptr; })) << toastText().toStdString();
    const Json saved = fileJson();
    // Two entries are the one listed at the start and the launcher, which as the newest stands at
    // index 0.
    ASSERT_EQ(saved["photoshops"].size(), 2u);
    EXPECT_EQ(saved["photoshops"][0]["path"], launcher.toStdString());
    // Saved without a note: named after the program, not after the folder it shares.
    EXPECT_EQ(saved["photoshops"][0]["name"], "ps-sim");
}

TEST_F(PsSettingFixture, aCancelledEdit_isNotSavedByTheNextOperation)
{
    const QString ps2023 = install(QStringLiteral("PS 2023"));
    ASSERT_TRUE(TestSupport::runTask(store->add(true, PhotoshopItem{ps2023, QStringLiteral("PS 2023"), {}, {}})).ok());
    ASSERT_TRUE(TestSupport::runTask(store->add(false, noted(QStringLiteral("PS 2024")))).ok());
    open();
    // The entry added later comes first, so the current installation "PS 2023" is at index 1.
    ASSERT_EQ(tileNames(), (QStringList{QStringLiteral("PS 2024"), QStringLiteral("PS 2023")}));

    // Edit the current installation, type, and close without saving.
    tap(static_cast<PhotoShopItemView *>(page->tiles()[1])->editIcon());
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(dialog()->pathBox()->text(), ps2023);
    // The name is shown as a hint while the box itself is empty.
    EXPECT_EQ(dialog()->notesBox()->placeholderText(), QStringLiteral("PS 2023"));
    EXPECT_NE(dialog()->deleteButton(), nullptr);
    // The path and the note are both changed, so a leak of either into the stored entry would be
    // caught below.
    dialog()->pathBox()->setText(folder.filePath(QStringLiteral("typed/ps-sim")));
    QTest::keyClicks(dialog()->notesBox(), QStringLiteral("Renamed"));
    tap(dialog()->findChild<QWidget *>(QStringLiteral("closeIcon")));
    EXPECT_TRUE(waitUntil([&] { return dialog() == nullptr; }));
    EXPECT_EQ(tileNames(), (QStringList{QStringLiteral("PS 2024"), QStringLiteral("PS 2023")}));

    // The next change of the list stores the installation as it was.
    tap(static_cast<PhotoShopItemView *>(page->tiles()[0])->face());
    EXPECT_TRUE(waitUntil([&] { return currentTile() == 0; }));
    const Json saved = fileJson();
    EXPECT_EQ(saved["photoshops"][1]["path"], ps2023.toStdString());
    EXPECT_EQ(saved["photoshops"][1]["name"], "PS 2023");
    EXPECT_EQ(saved["current_index"], 0);
    EXPECT_EQ(saved["current_name"], "PS 2024");
}

TEST_F(PsSettingFixture, savingAnEditOfTheCurrentInstallation_renamesItAndKeepsItCurrent)
{
    ASSERT_TRUE(TestSupport::runTask(store->add(true, noted(QStringLiteral("PS 2023")))).ok());
    open();
    tap(static_cast<PhotoShopItemView *>(page->tiles()[0])->editIcon());
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(dialog()->deleteButton(), nullptr);  // the only installation cannot be deleted
    // The box starts empty with the old name as its hint, so the result is "Studio" and not "PS
    // 2023Studio". The path is left as it was filled in.
    QTest::keyClicks(dialog()->notesBox(), QStringLiteral("Studio"));
    tap(dialog()->saveButton());
    EXPECT_TRUE(waitUntil([&] { return dialog() == nullptr; }));
    EXPECT_EQ(tileNames(), QStringList{QStringLiteral("Studio")});
    EXPECT_EQ(currentTile(), 0);
    EXPECT_EQ(fileJson()["current_name"], "Studio");
    EXPECT_EQ(toastText(), texts->text(LangKey::save_pic_succ));
}

TEST_F(PsSettingFixture, deletingTheCurrentInstallationAfterTheConfirmation_makesTheFirstRemainingCurrent)
{
    // Each addition goes to the front, so adding v1, v2, v3 gives the order v3, v2, v1. That puts
    // v2 at index 1, the position passed along with its name below.
    for (const char *version : {"v1", "v2", "v3"})
        ASSERT_TRUE(TestSupport::runTask(store->add(false, noted(QString::fromLatin1(version)))).ok());
    ASSERT_TRUE(TestSupport::runTask(store->changeCurrentUse(QStringLiteral("v2"), 1)).ok());
    open();
    ASSERT_EQ(currentTile(), 1);
    tap(static_cast<PhotoShopItemView *>(page->tiles()[1])->editIcon());
    ASSERT_NE(dialog(), nullptr);
    tap(dialog()->deleteButton());
    // The installation dialog stays open underneath the confirmation, which makes two.
    ASSERT_EQ(uix->openDialogs().size(), 2);
    // Nothing is deleted before the answer.
    EXPECT_EQ(tileNames().size(), 3);
    // The last dialog is the one opened latest. The cast gives null if it is of another kind, and
    // the next line stops the test there.
    auto *confirmation = qobject_cast<CommonCenterDialog *>(uix->openDialogs().last()->view());
    ASSERT_NE(confirmation, nullptr);
    EXPECT_EQ(confirmation->rightButton()->text(), texts->text(LangKey::delete_));
    QWidget *deleteButton = confirmation->rightButton();
    tap(deleteButton);
    // Confirming closes both dialogs, not just the question.
    EXPECT_TRUE(waitUntil([&] { return uix->openDialogs().isEmpty(); }));
    EXPECT_EQ(tileNames(), (QStringList{QStringLiteral("v3"), QStringLiteral("v1")}));
    // With v2 gone the list is v3, v1, and the current mark goes to index 0. The file must name v3
    // as well.
    EXPECT_EQ(currentTile(), 0);
    EXPECT_EQ(fileJson()["current_name"], "v3");
}

TEST_F(PsSettingFixture, windowMessages_forAnotherWindowAreIgnored)
{
    open();
    // Plays a message from window 0 arriving on the channel, with the given arguments wrapped
    // together with the sender's id. Draining afterwards makes sure that a wrong reaction would
    // have happened before the checks.
    const auto deliver = [&](const char *method, Json arguments) {
        TestSupport::runTask(host->incoming(QStringLiteral("window_fleet/channel"), QString::fromLatin1(method),
                                            Json{{"fromWindowId", 0}, {"arguments", std::move(arguments)}}));
        drainEvents();
    };
    deliver("sub_window_focus", Json{{"windowId", 60}});
    // Arguments may be missing altogether, and such a message must be ignored, not taken as meant
    // for this window.
    deliver("sub_window_focus", nullptr);
    EXPECT_EQ(controller->focused, 0);
    deliver("sub_window_focus", Json{{"windowId", 30}});
    EXPECT_EQ(controller->focused, 1);

    // Without a windowId the switch is ignored too, just like the one for window 60.
    deliver("change_lang", Json{{"lang", "en_US"}});
    deliver("change_lang", Json{{"windowId", 60}, {"lang", "en_US"}});
    EXPECT_EQ(texts->currentLang(), Lang::zh_CN);
    deliver("change_lang", Json{{"windowId", 30}, {"lang", "en_US"}});
    EXPECT_TRUE(waitUntil([&] { return texts->currentLang() == Lang::en_US; }));
}

// A language switch draws every text of the window again in the new language, those of the open
// installation dialog too: the window then shows what a window opened in that language shows.
TEST_F(PsSettingFixture, aLanguageSwitchDrawsEveryTextOfTheWindowInTheNewLanguage)
{
    ASSERT_TRUE(TestSupport::runTask(store->add(true, noted(QStringLiteral("PS 2023")))).ok());
    // Opens the window with the edit dialog and returns the texts it paints. An empty `switchTo`
    // leaves the language as it is, otherwise the switch is sent while the dialog is open. No
    // value means the window could not be brought into that state.
    const auto shown = [&](const QString &switchTo) -> std::optional<QList<PaintedTexts>> {
        open();
        EXPECT_EQ(page->tiles().size(), 1);
        if (page->tiles().size() != 1)
            return std::nullopt;
        tap(static_cast<PhotoShopItemView *>(page->tiles()[0])->editIcon());
        EXPECT_NE(dialog(), nullptr) << "the installation dialog";
        if (!dialog())
            return std::nullopt;
        if (!switchTo.isEmpty()) {
            LanguageSwitch::send(30, switchTo);
            drainEvents();
        }
        // Taken before the window is reset, as the texts are read from the live widgets.
        QList<PaintedTexts> seen{PaintedTexts(window.get())};
        window.reset();
        drainEvents();
        return seen;
    };
    // The single label belongs to the single entry that `shown` returns. The keys cover texts of
    // both the list and the dialog, so a part that is not redrawn is noticed.
    LanguageSwitch::expectSwitchedAsOpened(
        *texts,
        {{"list with the installation dialog",
          {LangKey::photoshop_connection_list, LangKey::connect_new_photoshop, LangKey::ps_install_config,
           LangKey::how_to_view, LangKey::ps_version_notes, LangKey::save}}},
        shown);
}
