/*
 * Tests the main frame's bloc against recording ports and a virtual clock. A test sets what the
 * ports answer, sends an event to the bloc directly or over the event bus, drains the event loop,
 * and checks the state or the calls recorded in did. The bloc exists only after start(), so that
 * call has to come before state() is read.
 */
#include "app/main_bloc.h"
#include "recording_frame_ports.h"

#include "core/event_bus.h"
#include "support/test_support.h"
#include "support/virtual_timer_service.h"

#include <gtest/gtest.h>

namespace {

struct MainFrame : testing::Test {
    VirtualTimerService clock;
    std::shared_ptr<RecordingFramePorts> ports = std::make_shared<RecordingFramePorts>();
    std::unique_ptr<MainBloc> bloc;

    void SetUp() override { TimerService::setInstance(&clock); }
    void TearDown() override
    {
        // The order matters: the bloc is closed and destroyed, queued events are drained while the
        // clock is still installed, and only then is the global service cleared, so it does not
        // keep pointing at a destroyed member.
        if (bloc)
            bloc->close();
        bloc.reset();
        TestSupport::drainEvents();
        TimerService::setInstance(nullptr);
    }
    // Kept apart from SetUp so that a test can set the ports' answers, such as hasEngine, before
    // the init event asks for them.
    void start()
    {
        bloc = std::make_unique<MainBloc>(ports);
        bloc->add(MainInitEvent{});
        TestSupport::drainEvents(20);
    }
    const MainState &state() const { return bloc->state(); }
    void windowCall(const char *method, int from = 10)
    {
        sendEvent(OnMultiWindowEvent{from, QString::fromLatin1(method), std::nullopt});
        TestSupport::drainEvents(20);
    }
    void post(auto event)
    {
        sendEvent(event);
        TestSupport::drainEvents(20);
    }
};

NewVersionEntity version(int homepage, int forceUpdate)
{
    NewVersionEntity entity;
    entity.versionName = QStringLiteral("0.5.0");
    entity.homepage = homepage;
    entity.forceUpdate = forceUpdate;
    return entity;
}

} // namespace

TEST_F(MainFrame, init_checksTheEngine_leavesLoading_andStartsPhotoshopTwoSecondsLater_onTheClock)
{
    ports->hasEngine = true;
    start();
    EXPECT_EQ(state().viewStat, ViewStat::INITED);
    EXPECT_TRUE(state().hasConnCfg);
    EXPECT_EQ(ports->did.front(), "engine?");
    EXPECT_FALSE(ports->didAny("photoshop"));

    // One millisecond short of the delay nothing may have started; the next millisecond reaches it
    // exactly. The long advance afterwards shows that the check does not repeat.
    clock.advance(MainBloc::photoshopCheckDelayMs - 1);
    TestSupport::drainEvents();
    EXPECT_FALSE(ports->didAny("photoshop"));
    clock.advance(1);
    TestSupport::drainEvents();
    EXPECT_EQ(ports->count("photoshop"), 1);
    clock.advance(10000);
    EXPECT_EQ(ports->count("photoshop"), 1);
}

TEST_F(MainFrame, photoshopCheck_doesNotRunOnceTheFrameIsClosed)
{
    start();
    // The bloc object stays alive here, so it is close() and not destruction that must stop the
    // pending check. TearDown closes it again, so close() has to tolerate a second call.
    bloc->close();
    clock.advance(MainBloc::photoshopCheckDelayMs);
    TestSupport::drainEvents();
    EXPECT_FALSE(ports->didAny("photoshop"));
}

// Without an engine the no-engine screen shows; its button opens the add dialog, and the dialog's
// successful connection shows the pages without asking the engine list again.
TEST_F(MainFrame, noEngine_untilTheDialogConnects)
{
    start();
    EXPECT_FALSE(state().hasConnCfg);
    bloc->add(MainAddOrModifyEngineEvent{});
    TestSupport::drainEvents();
    EXPECT_TRUE(ports->didAny("addEngine"));

    const auto asked = ports->count("engine?");
    // The ports still answer that there is no engine, so hasConnCfg can become true only from the
    // event's own value.
    post(AIConnectStateEvent{true});
    EXPECT_TRUE(state().hasConnCfg);
    EXPECT_EQ(ports->count("engine?"), asked);
}

TEST_F(MainFrame, refreshEngineConnect_readsTheEngineListAgain)
{
    start();
    // Set after init has already read false, so the state changes only if the call makes the bloc
    // ask again.
    ports->hasEngine = true;
    windowCall("refresh_engine_connect");
    EXPECT_TRUE(state().hasConnCfg);
}

TEST_F(MainFrame, mask_followsTheToolWindows_andAClickBringsThemForward)
{
    ports->hasEngine = true;
    start();
    ports->openWindows = {10, 50};
    windowCall("disable_main_control");
    EXPECT_TRUE(state().enableMask);

    // Focus changes while tool windows are open leave it; so does a tool window's focus report.
    post(OnFocusEvent{true});
    windowCall("multi_window_onfocus");
    EXPECT_TRUE(state().enableMask);

    ports->did.clear();
    bloc->add(ClickMaskEvent{});
    TestSupport::drainEvents(20);
    // The whole list is compared, so order counts: the toast, then the main window giving up
    // staying on top, then one call for each open window with its own id.
    const std::vector<std::string> expected{"centreToast:" + MainBloc::maskToast.toStdString(), "onTop:off",
                                            R"(call:10:sub_window_focus:{"windowId":10})",
                                            R"(call:50:sub_window_focus:{"windowId":50})"};
    EXPECT_EQ(ports->did, expected);
    EXPECT_TRUE(state().enableMask);

    // The last one closed: the next focus change, gained or lost, clears it.
    ports->openWindows.clear();
    post(OnFocusEvent{false});
    EXPECT_FALSE(state().enableMask);

    // A click with no tool window open does nothing.
    ports->did.clear();
    bloc->add(ClickMaskEvent{});
    TestSupport::drainEvents(20);
    EXPECT_TRUE(ports->did.empty());
}

TEST_F(MainFrame, hotkeyUpdate_registersAgainFromTheFile_andReachesEveryToolWindowOnce)
{
    start();
    ports->openWindows = {60, 70};
    ports->did.clear();
    // The sender, 70, is itself among the open windows and still gets the call. The old hot keys
    // must be released before the forced registration.
    windowCall("hotkey_update", 70);
    const std::vector<std::string> expected{"hotkeys:off", "hotkeys:force", "call:60:hotkey_update:null",
                                            "call:70:hotkey_update:null"};
    EXPECT_EQ(ports->did, expected);
}

TEST_F(MainFrame, hotkeys_bringTheGenerationPageBack_exceptCloseDialog)
{
    start();
    bloc->add(ChangePageEvent{MainState::settingsPage});
    TestSupport::drainEvents();
    ASSERT_EQ(state().pageIdx, MainState::settingsPage);
    // This key comes first, while the settings page is still showing. After generate the page
    // would already have changed, and the exception could not be seen.
    post(OnHotkeyEvent{HotKeyEnum::close_dialog});
    EXPECT_EQ(state().pageIdx, MainState::settingsPage);
    post(OnHotkeyEvent{HotKeyEnum::generate});
    EXPECT_EQ(state().pageIdx, MainState::generationPage);
}

TEST_F(MainFrame, versionCheck_byCase)
{
    struct Case {
        const char *name;
        bool isUser;
        std::optional<int> code;
        std::optional<NewVersionEntity> data;
        std::vector<std::string> shown;
        // Minus one means no upgrade dialog is expected; 0 or 1 is the forceUpdate value the
        // dialog must receive.
        int forceShown = -1;
    };
    // The same entity, version(0, 1), gives opposite results: an automatic check shows nothing
    // because homepage is 0, while a user's check opens the dialog with forceUpdate lowered from 1
    // to 0.
    const Case cases[] = {
        {"failed request", true, std::nullopt, std::nullopt, {}},
        {"user, no new version", true, 1, std::nullopt, {"toast:latest"}},
        {"automatic, no new version", false, 1, std::nullopt, {}},
        {"automatic, homepage 0", false, 1, version(0, 1), {}},
        {"automatic, homepage 1, forced", false, 1, version(1, 1), {"upgrade"}, 1},
        {"user, forced: offers cancel", true, 1, version(0, 1), {"upgrade"}, 0},
    };
    start();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // One bloc serves all the cases, so the reply, the recorded dialog and the call list are
        // reset each round to keep one case from satisfying the next.
        ports->versionReply = {};
        ports->versionReply.code = c.code;
        ports->versionReply.msg = QStringLiteral("latest");
        ports->versionReply.data = c.data;
        ports->upgradeShown.reset();
        ports->did.clear();
        TestSupport::runTask(bloc->checkNewVersion(c.isUser));
        std::vector<std::string> shown;
        for (const std::string &step : ports->did) {
            // Entries starting with "version:" record the request itself; they are left out so
            // that the list holds only what followed from the reply.
            if (step.rfind("version:", 0) != 0)
                shown.push_back(step);
        }
        EXPECT_EQ(shown, c.shown);
        if (c.forceShown >= 0) {
            // Stops the test before the optional is dereferenced when no dialog was recorded.
            ASSERT_TRUE(ports->upgradeShown);
            EXPECT_EQ(ports->upgradeShown->forceUpdate, c.forceShown);
        }
    }
}

TEST_F(MainFrame, theSettingsMenusVersionCheck_isTheUsersCheck)
{
    start();
    ports->did.clear();
    post(UserCheckVersionEvent{});
    // The recorded entry names who asked, so this tells the user's check from an automatic one
    // whatever the reply was.
    EXPECT_TRUE(ports->didAny("version:user"));
}
