/*
 * Drives the language dialog through simulated taps and checks what a confirmed choice does: the
 * window's own texts, the stored preference, the UpdateLang event and the change_lang calls to the
 * open tool windows. The fixture puts a recording transport behind the fleet endpoint, which
 * answers the request for window ids and keeps what was sent. A test opens the overlay, may tap a
 * row, then confirms or closes. The calls go out asynchronously, so tests wait on the recorded
 * list before comparing it.
 */
#include "core/app_paths.h"
#include "core/event_bus.h"
#include "core/global_events.h"
#include "core/i18n.h"
#include "core/json_file.h"
#include "dialog_test_fixture.h"
#include "fleet/fleet_endpoint.h"
#include "fleet/recording_transport.h"
#include "fleet/window_fleet.h"
#include "support/test_support.h"
#include "ui/controls/pill_button.h"
#include "ui/controls/valid_hit.h"
#include "ui/dialogs/dialog_overlay.h"
#include "ui/dialogs/switch_lang_dialog.h"
#include "ui/uix.h"

#include <QTest>

#include <gtest/gtest.h>

using TestSupport::waitUntil;

namespace {

struct SwitchLangDialogTest : testing::Test {
    LanguageDialogWindow ui;
    // The host's answer to the list of open tool windows.
    Json openWindows = Json::array({50, 60});
    // The handler reads openWindows when the call arrives, so a test can replace the list after
    // SetUp. Other methods get a null Json.
    std::shared_ptr<RecordingTransport> host = std::make_shared<RecordingTransport>([this](const auto &call) {
        return call.method == "getAllSubWindowIds" ? openWindows : Json();
    });
    int languageEvents = 0;
    Subscription updates;

    void SetUp() override
    {
        auto endpoint = FleetEndpoint::create(0);
        endpoint->setTransport(host);
        WindowFleet::setEndpoint(endpoint);
        // The callback writes to this fixture, so TearDown has to cancel it before the counter is
        // gone.
        updates = registerGlobalEvent<UpdateLang>([this](const UpdateLang &) { ++languageEvents; });
    }
    void TearDown() override
    {
        updates.cancel();
        WindowFleet::setEndpoint(nullptr);
    }

    QPointer<DialogOverlay> open() { return SwitchLangDialog::open(ui.texts, ui.uix); }
    SwitchLangDialog *viewOf(DialogOverlay *overlay) { return qobject_cast<SwitchLangDialog *>(overlay->view()); }

    std::vector<Json> changeLangCalls() const
    {
        std::vector<Json> sent;
        for (const auto &call : host->calls) {
            if (call.method == "change_lang")
                sent.push_back(call.arguments);
        }
        return sent;
    }
    // Reads the file afresh each time. Content that is no object, or has no "lang", gives "",
    // which the tests take as nothing stored.
    std::string storedLang() const
    {
        const Json stored = JsonFile::read(AppPaths::preferencesFile()).value;
        return stored.is_object() ? stored.value("lang", "") : "";
    }
};

// The id goes in twice, as the target and among the arguments: addressed(50, "en_US") is
// {"targetWindowId": 50, "arguments": {"windowId": 50, "lang": "en_US"}}.
Json addressed(int id, const char *lang)
{
    return Json{{"targetWindowId", id}, {"arguments", {{"windowId", id}, {"lang", lang}}}};
}

} // namespace

TEST_F(SwitchLangDialogTest, confirmAfterChoosingEnglish_switchesThisWindow_storesIt_closes_andTellsEveryToolWindow)
{
    ASSERT_EQ(ui.texts->currentLang(), Lang::zh_CN);
    const QPointer<DialogOverlay> overlay = open();
    SwitchLangDialog *view = viewOf(overlay);
    ui.tap(view->row(Lang::en_US));
    EXPECT_EQ(view->selected(), Lang::en_US);
    // Choosing changes nothing yet.
    EXPECT_EQ(ui.texts->currentLang(), Lang::zh_CN);
    EXPECT_TRUE(changeLangCalls().empty());

    ui.tap(view->confirmButton());
    ASSERT_TRUE(waitUntil([&] { return !LanguageDialogWindow::open(overlay); }));
    EXPECT_EQ(ui.texts->currentLang(), Lang::en_US);
    EXPECT_EQ(ui.texts->text(LangKey::switch_lang), "Language");
    EXPECT_EQ(storedLang(), "en_US");
    EXPECT_EQ(languageEvents, 1);
    ASSERT_TRUE(waitUntil([&] { return changeLangCalls().size() == 2; }));
    EXPECT_EQ(changeLangCalls(), std::vector<Json>({addressed(50, "en_US"), addressed(60, "en_US")}));
}

TEST_F(SwitchLangDialogTest, confirmWithTheCurrentLanguage_stillReloadsStoresAndTellsTheToolWindows_once)
{
    const QPointer<DialogOverlay> overlay = open();
    PillButton *confirm = viewOf(overlay)->confirmButton();
    // A second tap before the dialog has gone.
    for (int tap = 0; tap < 2; ++tap) {
        // With the guard's time passed, the second click is not dropped as a double tap, so the
        // dialog itself must refuse to confirm twice.
        ui.clock.advance(ValidHit::guardMs + 1);
        QTest::mouseClick(confirm, Qt::LeftButton, {}, confirm->rect().center());
    }
    ASSERT_TRUE(waitUntil([&] { return changeLangCalls().size() >= 2; }));
    // Gives a second round time to show up: two rounds to windows 50 and 60 would make four calls,
    // not two.
    TestSupport::settle();
    EXPECT_EQ(changeLangCalls().size(), 2u);
    EXPECT_EQ(languageEvents, 1);
    EXPECT_EQ(storedLang(), "zh_CN");
    EXPECT_EQ(changeLangCalls()[0], addressed(50, "zh_CN"));
}

TEST_F(SwitchLangDialogTest, withNoToolWindowOpen_nothingIsSent)
{
    openWindows = Json::array();
    const QPointer<DialogOverlay> overlay = open();
    ui.tap(viewOf(overlay)->row(Lang::en_US));
    ui.tap(viewOf(overlay)->confirmButton());
    ASSERT_TRUE(waitUntil([&] { return storedLang() == "en_US"; }));
    // The single call is the question for the list; its empty answer leaves no id to address.
    EXPECT_TRUE(waitUntil([&] { return host->calls.size() == 1; }));
    EXPECT_EQ(host->calls[0].method, "getAllSubWindowIds");
    EXPECT_TRUE(changeLangCalls().empty());
}

TEST_F(SwitchLangDialogTest, closingByTheIconOrTheMask_changesNothing_evenAfterAChoice)
{
    for (const bool byMask : {false, true}) {
        SCOPED_TRACE(byMask ? "mask" : "icon");
        const QPointer<DialogOverlay> overlay = open();
        SwitchLangDialog *view = viewOf(overlay);
        ui.tap(view->row(Lang::en_US));
        if (byMask)
            ui.tapMask(overlay);
        else
            ui.tap(view->closeIcon());
        EXPECT_TRUE(waitUntil([&] { return !LanguageDialogWindow::open(overlay); }));
    }
    // Checked once after both passes, so a trace left by either the icon or the mask would fail
    // here.
    EXPECT_EQ(ui.texts->currentLang(), Lang::zh_CN);
    EXPECT_EQ(storedLang(), "");
    EXPECT_EQ(languageEvents, 0);
    EXPECT_TRUE(host->calls.empty());
}

TEST_F(SwitchLangDialogTest, traditionalChineseCurrent_ticksNoRow_andConfirmWithoutAChoiceKeepsIt)
{
    // The dialog has no row for zh_HK, so the language is set on the texts directly, before the
    // dialog opens and takes it as its selection.
    TestSupport::runTask(ui.texts->reloadLang(QStringLiteral("zh_HK")));
    const QPointer<DialogOverlay> overlay = open();
    SwitchLangDialog *view = viewOf(overlay);
    EXPECT_EQ(view->selected(), Lang::zh_HK);
    EXPECT_EQ(view->row(Lang::zh_HK), nullptr);
    ui.tap(view->confirmButton());
    ASSERT_TRUE(waitUntil([&] { return changeLangCalls().size() == 2; }));
    EXPECT_EQ(changeLangCalls()[1], addressed(60, "zh_HK"));
    EXPECT_EQ(storedLang(), "zh_HK");
}
