/*
 * Tests how calls arriving by name from the native side are turned into bus events, ad reports,
 * page pops or the quit dialog. hasCaller() answers whether the name is one it handles, even if
 * the call then has no effect. The fixture builds a PlatformCaller from fakes that count and
 * record what reaches them. Part of the handling is asynchronous, so the tests drain the event
 * queue before they look at the results.
 */
#include "core/event_bus.h"
#include "core/global_events.h"
#include "platform/ad_splash_reporter.h"
#include "platform/back_navigator.h"
#include "platform/platform_caller.h"
#include "platform/platform_dialogs.h"
#include "support/test_gate.h"
#include "support/test_support.h"

#include <QObject>

#include <gtest/gtest.h>

using TestSupport::drainEvents;

namespace {

// canPop() follows from routesBehind, and pop() lowers it, so a test sets how many pages can still
// be left; `pops` counts the calls.
class FakeNavigator : public BackNavigator {
public:
    bool hasOpenedRoute() const override { return opened; }
    bool isLoadingShowing() const override { return loading; }
    bool canPop() const override { return routesBehind > 0; }
    void pop() override
    {
        --routesBehind;
        ++pops;
    }
    bool opened = true;
    bool loading = false;
    int routesBehind = 0;
    int pops = 0;
};

// A quit dialog that stays open until the test answers it.
class FakeDialogs : public PlatformDialogs {
public:
    // Records the call before it suspends, so a test can check `shown` and `keys` while the dialog
    // is still open. The choice is read only after the gate lets it through.
    QCoro::Task<DialogChoice> showQuitDialog(LangKey title, LangKey text, LangKey left, LangKey right) override
    {
        ++shown;
        keys = {title, text, left, right};
        co_await m_gate.pass();
        co_return m_choice;
    }
    // The choice has to be stored before the gate opens, as the waiting dialog reads it on
    // resuming. Draining the events then lets the caller react before this returns.
    void answer(DialogChoice choice)
    {
        m_choice = choice;
        m_gate.open();
        drainEvents();
    }
    int shown = 0;
    std::vector<LangKey> keys;

private:
    TestGate m_gate;
    DialogChoice m_choice = DialogChoice::Dismissed;
};

// The prefix shows which of the two callbacks a text came through, and the list keeps their order.
class RecordingAdReporter : public AdSplashReporter {
public:
    void showADSplashViewLogCallback(const QString &text) override { reports << QStringLiteral("log:") + text; }
    void showADSplashViewCallback(const QString &text) override { reports << QStringLiteral("view:") + text; }
    QStringList reports;
};

struct CallerTest : testing::Test {
    // Takes the fixture's fakes as they are at this moment; a test that wants a caller without one
    // of them resets that pointer first.
    std::shared_ptr<PlatformCaller> make()
    {
        PlatformCaller::Collaborators collaborators;
        collaborators.navigator = navigator;
        collaborators.dialogs = dialogs;
        collaborators.adSplash = ads;
        collaborators.quitApplication = [this] { ++quits; };
        return std::make_shared<PlatformCaller>(collaborators);
    }
    // The name counts as handled even when the press changes nothing. The events are drained
    // because the reaction may go on after hasCaller() has returned.
    void backPress(PlatformCaller &caller)
    {
        EXPECT_TRUE(caller.hasCaller(QStringLiteral("onBackPressed"), QString()));
        drainEvents();
    }

    std::shared_ptr<FakeNavigator> navigator = std::make_shared<FakeNavigator>();
    std::shared_ptr<FakeDialogs> dialogs = std::make_shared<FakeDialogs>();
    std::shared_ptr<RecordingAdReporter> ads = std::make_shared<RecordingAdReporter>();
    int quits = 0;
};

} // namespace

// Only the text "1" means focus gained; "0", an empty text and "true" all report it lost. Of the
// five network texts, "1", "0" and the object are valid JSON, hence three events, though all five
// calls are answered as handled.
TEST_F(CallerTest, focusAndNetworkEvents_becomeBusEvents)
{
    auto caller = make();
    std::vector<bool> focus;
    int network = 0;
    auto focusSub = registerGlobalEvent<OnFocusEvent>([&](const OnFocusEvent &event) { focus.push_back(event.isResume); });
    auto networkSub = registerGlobalEvent<GlobalNetworkStateEvent>([&](const GlobalNetworkStateEvent &) { ++network; });

    for (const char *text : {"1", "0", "", "true"})
        EXPECT_TRUE(caller->hasCaller(QStringLiteral("onWindowFocusChanged"), QString::fromLatin1(text)));
    // A network state that is not JSON ends the handling before the event.
    for (const char *text : {"1", "0", R"({"type":"wifi"})", "wifi", ""})
        EXPECT_TRUE(caller->hasCaller(QStringLiteral("onNetworkChangeListener"), QString::fromLatin1(text)));
    drainEvents();
    EXPECT_EQ(focus, (std::vector<bool>{true, false, false, false}));
    EXPECT_EQ(network, 3);
    // The handlers refer to local variables of this test, so they have to be gone before it
    // returns.
    focusSub.cancel();
    networkSub.cancel();
}

// Names are matched exactly, letter case included: "onbackpressed" is refused although
// "onBackPressed" is handled.
TEST_F(CallerTest, adReports_goToTheReporter_otherNamesAreNotTheCallers)
{
    auto caller = make();
    EXPECT_TRUE(caller->hasCaller(QStringLiteral("showADSplashViewLogCallback"), QStringLiteral("a")));
    EXPECT_TRUE(caller->hasCaller(QStringLiteral("showADSplashViewCallback"), QStringLiteral("b")));
    EXPECT_EQ(ads->reports, (QStringList{"log:a", "view:b"}));
    for (const char *name : {"reply", "onbackpressed", "launchSystemH5", ""})
        EXPECT_FALSE(caller->hasCaller(QString::fromLatin1(name), QStringLiteral("x"))) << name;

    // Without a reporter the name is still handled; the report is merely dropped.
    ads.reset();
    auto withoutReporter = make();
    EXPECT_TRUE(withoutReporter->hasCaller(QStringLiteral("showADSplashViewCallback"), QStringLiteral("b")));
}

TEST_F(CallerTest, backPress_goesBackWhereItCan_andDoesNothingBeforeTheFirstRouteOrWhileLoading)
{
    auto caller = make();
    navigator->opened = false;
    // One page could be popped, so the count of zero below comes from the two guards and not from
    // a lack of pages.
    navigator->routesBehind = 1;
    backPress(*caller);
    navigator->opened = true;
    navigator->loading = true;
    backPress(*caller);
    EXPECT_EQ(navigator->pops, 0);
    EXPECT_EQ(dialogs->shown, 0);

    navigator->loading = false;
    backPress(*caller);
    EXPECT_EQ(navigator->pops, 1);
    EXPECT_EQ(dialogs->shown, 0);

    // With no navigator a back press must neither crash nor fall through to the quit dialog.
    navigator.reset();
    auto withoutRouter = make();
    backPress(*withoutRouter);
    EXPECT_EQ(dialogs->shown, 0);
}

// With no route behind, a back press asks instead of popping. The second press comes while the
// dialog is open and must not open another.
TEST_F(CallerTest, backPressOnTheFirstPage_asksOnce_andQuitsOnlyByTheQuitButton)
{
    auto caller = make();
    backPress(*caller);
    backPress(*caller);
    EXPECT_EQ(dialogs->shown, 1);
    EXPECT_TRUE(caller->quitDialogShowing());
    // The order matters: cancel is the left button and quit the right one, which is how the
    // choices Left and Right below get their meaning.
    EXPECT_EQ(dialogs->keys, (std::vector<LangKey>{LangKey::signout, LangKey::confirm_exist, LangKey::cancel, LangKey::quit}));

    dialogs->answer(DialogChoice::Left);
    EXPECT_FALSE(caller->quitDialogShowing());
    EXPECT_EQ(quits, 0);

    // Cancelling must clear the showing state, or this press would be swallowed like the second
    // one above.
    backPress(*caller);
    EXPECT_EQ(dialogs->shown, 2);
    dialogs->answer(DialogChoice::Right);
    EXPECT_EQ(quits, 1);
    EXPECT_FALSE(caller->quitDialogShowing());
}

// A dialog closed by a tap outside it runs neither button; the next back press asks again rather
// than never again.
TEST_F(CallerTest, quitDialogClosedWithoutAButton_letsTheNextBackPressAskAgain)
{
    auto caller = make();
    backPress(*caller);
    dialogs->answer(DialogChoice::Dismissed);
    EXPECT_EQ(quits, 0);
    EXPECT_FALSE(caller->quitDialogShowing());
    backPress(*caller);
    EXPECT_EQ(dialogs->shown, 2);
    // Answers the second dialog too, so its coroutine finishes instead of staying suspended when
    // the test ends.
    dialogs->answer(DialogChoice::Dismissed);
}

// The answer is Right, which would quit if the caller were alive. Once resumed, the waiting code
// has to notice that the caller is gone and leave it untouched.
TEST_F(CallerTest, callerGoneWhileTheDialogShows_theAnswerDoesNothing)
{
    auto caller = make();
    backPress(*caller);
    caller.reset();
    dialogs->answer(DialogChoice::Right);
    EXPECT_EQ(quits, 0);
}
