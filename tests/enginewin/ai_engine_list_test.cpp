// The engine list window's logic and screen: switching the current engine, its guard, reloads.
#include "engine_window_fixture.h"

#include "core/json.h"
#include "engine/ai_engine_manager.h"
#include "enginewin/ai_conn_settings_page.h"
#include "enginewin/ai_conn_settings_view.h"
#include "enginewin/ai_engine_list_page.h"
#include "enginewin/ai_engine_list_view.h"
#include "enginewin/engine_cards.h"
#include "support/language_switch.h"
#include "support/test_support.h"
#include "ui/loading/loading_manager.h"

using TestSupport::waitUntil;
#include "core/i18n.h"
#include "support/recording_window_controller.h"
#include "ui/dialogs/dialog_overlay.h"
#include "ui/uix.h"

#include <QMouseEvent>
#include <QPointer>
#include <QTest>

namespace {

class AiEngineListTest : public EngineWindowTest {
protected:
    void TearDown() override
    {
        page.reset();
        EngineWindowTest::TearDown();
    }

    // Opens the window's page in the test window and lets its start and first check finish.
    void open()
    {
        AiEngineListBloc::Collaborators c{windowServices(), {}};
        c.openDialog = [this](std::shared_ptr<AIEngineItemEntity> entity, bool isNew) {
            dialogsOpened.emplace_back(*entity, isNew);
        };
        page = std::make_unique<AiEngineListPage>(controller, RouteSettings{}, std::move(c), window.get());
        page->resize(window->size());
        page->show();
        TestSupport::settle();
        clock.advance(AiEngineListBloc::checkDelayMs);
        TestSupport::settle();
    }
    EngineCard *card(const QString &id) const
    {
        for (EngineCard *card : page->view()->cards()) {
            if (card->property("entryId").toString() == id)
                return card;
        }
        return nullptr;
    }
    bool loadingShown() const { return loading->showing(); }
    int advancedChangedCalls() const
    {
        int count = 0;
        for (const auto &call : link->calls)
            count += call.windowId == 20 && call.method == "advanced_changed" && call.args == Json{{"windowId", 20}};
        return count;
    }
    std::string currentId() const
    {
        const Json stored = storedList();
        for (const Json &entry : stored["list"]) {
            if (entry["curUse"] == true)
                return entry["id"];
        }
        return {};
    }

    std::shared_ptr<RecordingWindowController> controller = std::make_shared<RecordingWindowController>(10);
    std::unique_ptr<AiEngineListPage> page;
    std::vector<std::pair<AIEngineItemEntity, bool>> dialogsOpened;
};

} // namespace

TEST_F(AiEngineListTest, cards_followTheListOrder_onlyTheCurrentOneFramedAndTested)
{
    writeList({sdEntry("61", server.baseUrl(), true, QString("Render box")), trialEntry(false),
               sdEntry("62", "http://10.1.1.1:7860")});
    QFile file(engineFile("61"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(Json{{"stable_diffusion", {{"host", server.baseUrl().toStdString()}}}, {"advanceds", Json::object()}}.dump().c_str());
    file.close();
    open();

    ASSERT_TRUE(waitUntil([&] { return page->view()->cards().size() == 3; }));
    ASSERT_TRUE(waitUntil([&] { return card("61")->indicator() && card("61")->indicator()->state() == AIConnState::connected; }));
    const QList<EngineCard *> cards = page->view()->cards();
    EXPECT_EQ(cards[0]->nameText(), "Render box");
    EXPECT_EQ(cards[1]->nameText(), texts->text(LangKey::engine_trial));
    EXPECT_EQ(cards[2]->nameText(), texts->text(LangKey::engine_sd));
    EXPECT_TRUE(cards[0]->current());
    EXPECT_FALSE(cards[1]->current() || cards[2]->current());
    EXPECT_EQ(cards[1]->indicator(), nullptr);
    EXPECT_EQ(cards[1]->editIcon(), nullptr);
    EXPECT_NE(cards[2]->editIcon(), nullptr);
    // The silent first test: no toast, no usage event.
    EXPECT_EQ(sdModelRequests(), 1);
    EXPECT_TRUE(toastText().isEmpty());
    EXPECT_TRUE(link->usageEvents.empty());

    tap(cards[2]->editIcon());
    tap(page->view()->addButton());
    ASSERT_EQ(dialogsOpened.size(), 2u);
    EXPECT_EQ(dialogsOpened[0].first.id, "62");
    EXPECT_FALSE(dialogsOpened[0].second);
    EXPECT_EQ(dialogsOpened[1].first.engine, "stable_diffusion");
    EXPECT_EQ(dialogsOpened[1].first.connectionHost(), "http://127.0.0.1:7860");
    EXPECT_TRUE(dialogsOpened[1].second);
}

// A switch whose connection test takes 7 s: the loading layer goes after 5 s; the toast, the usage
// event and the call to the advanced settings window come when the test ends, and the new engine
// stays current whatever the test says.
TEST_F(AiEngineListTest, slowSwitch_loadingGoesAfterFiveSeconds_theOutcomeFollowsWhenTheTestEnds)
{
    const QString host = server.baseUrl();
    writeList({trialEntry(true), sdEntry("71", host)});
    QFile file(engineFile("71"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(Json{{"stable_diffusion", {{"host", host.toStdString()}}}, {"advanceds", Json::object()}}.dump().c_str());
    file.close();
    open();
    ASSERT_TRUE(waitUntil([&] { return card("71") != nullptr; }));
    sd.setFault("/sdapi/v1/sd-models", SdWebuiDouble::Fault::held);

    tap(card("71"));
    EXPECT_EQ(currentId(), "71");
    EXPECT_TRUE(loadingShown());
    clock.advance(AiEngineListBloc::checkDelayMs);
    ASSERT_TRUE(waitUntil([&] { return server.heldAnswers() == 1; }));

    // The service answers a little every half second: no pause reaches the test's 2 s time-out.
    for (int halfSeconds = 1; halfSeconds <= 14; ++halfSeconds) {
        clock.advance(500);
        server.feedHeld(8);
        QTest::qWait(20);
        if (halfSeconds < 10)
            EXPECT_TRUE(loadingShown()) << halfSeconds;
        else
            EXPECT_FALSE(loadingShown()) << halfSeconds;
        EXPECT_EQ(advancedChangedCalls(), 0) << halfSeconds;
        EXPECT_TRUE(link->usageEvents.empty());
    }
    server.feedHeld(1 << 20);
    ASSERT_TRUE(waitUntil([&] { return !link->usageEvents.empty(); }));
    EXPECT_EQ(link->usageEvents[0], std::pair(QString("switch_connection"), "succeed-host-" + host));
    EXPECT_EQ(toastText(), texts->text(LangKey::tip_conn_suc));
    EXPECT_EQ(advancedChangedCalls(), 1);
    EXPECT_FALSE(loadingShown());
    EXPECT_EQ(currentId(), "71");
    ASSERT_TRUE(waitUntil([&] { return card("71") && card("71")->current(); }));
}

// The outcome of a switch is reported by the host of the new engine ("trial" for the cloud one);
// a failed test keeps the new engine current all the same.
TEST_F(AiEngineListTest, switchOutcomes_reportTheNewHost_andKeepTheNewEngineWhateverTheTestSays)
{
    const QString host = server.baseUrl();
    const struct {
        const char *name;
        QString target;
        SdWebuiDouble::Fault fault;
        QString usage;
        LangKey toast;
    } cases[] = {
        {"service answers", "81", SdWebuiDouble::Fault::none, "succeed-host-" + host, LangKey::tip_conn_suc},
        {"service fails", "81", SdWebuiDouble::Fault::status500, "fail-host-" + host, LangKey::tip_conn_error},
        // No cloud engine is made in this window yet: its test fails.
        {"cloud engine", "-9", SdWebuiDouble::Fault::none, "fail-host-trial", LangKey::tip_conn_error},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        writeList({trialEntry(c.target != "-9"), sdEntry("81", host, c.target == "-9"), sdEntry("82", "http://10.2.2.2:7860")});
        QFile file(engineFile("81"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Json{{"stable_diffusion", {{"host", host.toStdString()}}}, {"advanceds", Json::object()}}.dump().c_str());
        file.close();
        sd.setFault("/sdapi/v1/sd-models", c.fault);
        link->usageEvents.clear();
        link->calls.clear();
        open();
        ASSERT_TRUE(waitUntil([&] { return card(c.target) != nullptr; }));
        tap(card(c.target));
        clock.advance(AiEngineListBloc::checkDelayMs);
        ASSERT_TRUE(waitUntil([&] { return !link->usageEvents.empty(); }));
        EXPECT_EQ(link->usageEvents[0], std::pair(QString("switch_connection"), c.usage));
        EXPECT_EQ(toastText(), texts->text(c.toast));
        EXPECT_EQ(advancedChangedCalls(), 1);
        EXPECT_FALSE(loadingShown());
        EXPECT_EQ(currentId(), c.target.toStdString());
        page.reset();
        clock.advance(UIX::toastDisplayMs + UIX::centreToastDebounceMs);
        TestSupport::settle();
    }
}

// Refused switches change nothing: the main window generating (asked first, even for the current
// card), and a tap on the current card.
TEST_F(AiEngineListTest, switchRefused_whileTheMainWindowGenerates_andForTheCurrentCard)
{
    writeList({trialEntry(false), sdEntry("91", server.baseUrl(), true), sdEntry("92", "http://10.3.3.3:7860")});
    open();
    ASSERT_TRUE(waitUntil([&] { return card("92") != nullptr; }));
    const int requests = sdModelRequests();

    link->generating = true;
    for (const char *id : {"92", "91"}) {
        tap(card(id));
        EXPECT_EQ(toastText(), QString::fromUtf8(AiEngineListBloc::generatingText)) << id;
        EXPECT_EQ(currentId(), "91");
        EXPECT_FALSE(loadingShown());
        clock.advance(UIX::toastDisplayMs + UIX::centreToastDebounceMs);
        TestSupport::settle();
    }
    link->generating = false;
    tap(card("91"));
    clock.advance(AiEngineListBloc::switchGuardMs);
    TestSupport::settle();
    EXPECT_TRUE(toastText().isEmpty());
    EXPECT_FALSE(loadingShown());
    EXPECT_EQ(advancedChangedCalls(), 0);
    EXPECT_EQ(sdModelRequests(), requests);
    EXPECT_TRUE(link->usageEvents.empty());
}

// Gaining the focus reloads: the main window hears "refresh_engine_connect", and a list left
// without a current engine (here: emptied by another window) closes this window.
TEST_F(AiEngineListTest, focusReload_tellsTheMainWindow_andClosesTheWindowWithoutACurrentEngine)
{
    writeList({trialEntry(true)});
    open();
    ASSERT_TRUE(waitUntil([&] { return card("-9") != nullptr; }));
    link->calls.clear();

    page->view()->onWindowFocus();
    ASSERT_TRUE(waitUntil([&] {
        return std::any_of(link->calls.begin(), link->calls.end(),
                           [](const auto &call) { return call.windowId == 0 && call.method == "refresh_engine_connect"; });
    }));
    TestSupport::settle();
    EXPECT_EQ(controller->closed, 0);

    writeList({});
    page->view()->onWindowFocus();
    EXPECT_TRUE(waitUntil([&] { return controller->closed == 1; }));
}

// On a real display the release goes to the widget that took the press: a card or a picture
// button that let the press through to its parent would never see its tap.
TEST_F(AiEngineListTest, cardsAndPictureButtons_takeThePress_soThatTheTapComesBackToThem)
{
    writeList({trialEntry(true)});
    open();
    ASSERT_TRUE(waitUntil([&] { return card("-9") != nullptr; }));
    PictureButton button(QPixmap(), QStringLiteral("connect"), Qt::white, true, [] {});
    for (QWidget *widget : {static_cast<QWidget *>(card("-9")), static_cast<QWidget *>(&button)}) {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), widget->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        press.setAccepted(false);
        QCoreApplication::sendEvent(widget, &press);
        EXPECT_TRUE(press.isAccepted()) << widget->metaObject()->className();
    }
}

// A language switch draws every text of the window again in the new language, from one Chinese
// script to the other too (the window's title is the same in both), and those of the question open
// over it: the window then shows what a window opened in that language shows.
TEST_F(AiEngineListTest, aLanguageSwitchDrawsEveryTextOfTheWindowInTheNewLanguage)
{
    writeList({trialEntry(true), sdEntry("91", server.baseUrl())});
    const auto shown = [&](const QString &switchTo) -> std::optional<QList<PaintedTexts>> {
        open();
        // The question of an engine's deletion, open over the window as its connection dialog's
        // delete button leaves it.
        DialogOverlay *connection =
            AiConnSettingsPage::open(std::make_shared<AIEngineItemEntity>(sdEntry("91", server.baseUrl())), false,
                                     dialogCollaborators());
        auto *settings = connection ? qobject_cast<AiConnSettingsView *>(connection->view()) : nullptr;
        if (!settings || !waitUntil([&] { return settings->bloc().state().viewStat == ViewStat::INITED; })) {
            ADD_FAILURE() << "the connection dialog did not open";
            return std::nullopt;
        }
        tap(settings->deleteButton());
        if (uix->openDialogs().size() != 1) {
            ADD_FAILURE() << "the delete question did not open";
            return std::nullopt;
        }
        const QPointer<DialogOverlay> question = uix->openDialogs().first();
        if (!switchTo.isEmpty()) {
            LanguageSwitch::send(10, switchTo);
            TestSupport::settle();
        }
        // The grid fills itself a turn after the screen is built.
        const bool listed = waitUntil([&] {
            const QList<EngineCard *> cards = page->view()->cards();
            return cards.size() == 2 && cards.first()->isVisible() && cards.last()->isVisible();
        });
        EXPECT_TRUE(listed) << "the engine cards";
        if (!listed)
            return std::nullopt;
        TestSupport::settle();
        QList<PaintedTexts> seen{PaintedTexts(page.get()), PaintedTexts(question)};
        question->dismiss();
        page.reset();
        TestSupport::settle();
        return seen;
    };
    LanguageSwitch::expectSwitchedAsOpened(
        *texts,
        {{"engine list",
          {LangKey::engine_list, LangKey::engine_trial, LangKey::engine_sd, LangKey::connect_new_engine,
           LangKey::how_add_engine}},
         {"delete question", {LangKey::tip_wx, LangKey::del_conn_tip, LangKey::cancel, LangKey::delete_}}},
        shown);
}
