/*
 * Drives page logic through queued events: a test adds or sends an event, lets the event loop run,
 * then looks at the state, the counters and the fakes. CounterBloc is a plain page; ToolBloc is a
 * tool window's page with window id 60, whose window and main window link are fakes that record
 * what they are asked. Gate suspends a handler until the test opens it, so a page can be closed or
 * destroyed in the middle of a wait. What ErrorGuard hands on is collected in the fixture's
 * reports, which lets a test demand one error or none.
 */
#include "core/base_window_bloc.h"
#include "core/error_guard.h"
#include "core/timer_service.h"

#include "support/test_support.h"
#include "support/virtual_timer_service.h"

#include <gtest/gtest.h>

#include <coroutine>
#include <utility>

namespace {

// An awaitable the test opens by hand, so a handler can be held in the middle of its wait.
class Gate {
public:
    Gate() = default;
    // A copy would hold the same coroutine handle, and opening both gates would resume one
    // coroutine twice.
    Gate(const Gate &) = delete;
    Gate &operator=(const Gate &) = delete;

    auto operator co_await()
    {
        struct Awaiter {
            Gate *gate;
            // Suspends even if open() was called before: an early opening is not remembered. Tests
            // therefore wait for isWaiting() before they open the gate.
            bool await_ready() const { return false; }
            // There is room for one waiter; a second one would overwrite the first handle, and the
            // first coroutine would not be resumed.
            void await_suspend(std::coroutine_handle<> handle) { gate->m_waiting = handle; }
            void await_resume() const {}
        };
        return Awaiter{this};
    }
    bool isWaiting() const { return bool(m_waiting); }
    void open()
    {
        // The handle is cleared before the resume, because the coroutine may wait at this gate
        // again and store a new one. It runs inside this call up to its next suspension or its
        // end. With nobody waiting, nothing happens.
        if (auto handle = std::exchange(m_waiting, {}))
            handle.resume();
    }

private:
    std::coroutine_handle<> m_waiting;
};

struct CounterState : StateBase<CounterState> {
    int count = 0;
    QString note;
};

struct Increment {
    int by = 1;
};
struct Fail {};
struct SlowNote {
    QString text;
};
struct RefreshPage {};
struct WaitAtGate {
    Gate *gate = nullptr;
};

// What a handler saw when it came back from its wait.
struct AfterWait {
    int stopped = 0;
    int carriedOn = 0;
};

class CounterBloc : public BaseBloc<CounterState> {
public:
    CounterBloc()
        : BaseBloc(std::make_unique<CounterState>())
    {
        on<Increment>([this](const Increment &e) {
            // The change is made on the current state first; emitClone() then puts a new object in
            // its place, so the address behind state() changes.
            current().count += e.by;
            emitClone();
        });
        on<Fail>([](const Fail &) { throw std::runtime_error("handler failed"); });
        on<SlowNote>([this](const SlowNote &e) -> QCoro::Task<> {
            // Taken before the wait, while the page surely exists. It lives in the coroutine's own
            // frame, so it can still be asked after the bloc is gone, when no member may be
            // touched.
            const Lifeline alive = lifeline();
            co_await TimerService::instance().sleep(20);
            if (!alive)
                co_return;
            current().note = e.text;
            emitClone();
        });
        on<WaitAtGate>([this](const WaitAtGate &e) -> QCoro::Task<> {
            const Lifeline alive = lifeline();
            // Copied into the frame before the wait: on the stopped path the bloc may be
            // destroyed, and reading the member then would be a use after free.
            AfterWait *seen = afterWait;
            co_await *e.gate;
            if (!alive) {
                ++seen->stopped;
                co_return;
            }
            ++seen->carriedOn;
            current().note = QStringLiteral("after the gate");
            emitClone();
        });
        on<RefreshPage>([this](const RefreshPage &) {
            ++refreshes;
            emitClone();
        });
    }
    // Only queues an event, so refreshes goes up on a later turn and not inside the call.
    void refresh() override { add(RefreshPage{}); }
    int refreshes = 0;
    // Must point at a live AfterWait before WaitAtGate is added, since the handler uses it without
    // a null check.
    AfterWait *afterWait = nullptr;
};

struct ToolState : StateBase<ToolState, BaseWindowState> {
    int langChanges = 0;
};

class FakeWindow : public IWindowHandle {
public:
    // The same id as in enableToolWindowRules() below and in the events and answers the tests
    // send.
    int windowId() const override { return 60; }
    void focus() override { ++focused; }
    void close() override { ++closed; }
    void minimize() override { ++minimized; }
    int focused = 0;
    int closed = 0;
    int minimized = 0;
};

class FakeMainWindow : public IMainWindowLink {
public:
    QCoro::Task<QString> closeSubWindowWindowId(int windowId) override
    {
        // Recorded before the wait, so the question shows even while the answer is held back.
        asked.push_back(windowId);
        if (gate)
            co_await *gate;
        // Read after the gate opens, so this object must outlive the wait. Without a gate the
        // answer comes with no suspension at all.
        co_return answer;
    }
    QString answer;
    std::vector<int> asked;
    Gate *gate = nullptr; // holds the answer back until opened
};

class ToolBloc : public BaseWindowBloc<ToolState> {
public:
    // With rules false the page gets no tool window rules, and main may be null because it is not
    // used.
    ToolBloc(std::shared_ptr<IWindowHandle> window, std::shared_ptr<IMainWindowLink> main, bool rules = true)
        : BaseWindowBloc(makeState(window))
    {
        // Emitting here also publishes changes made to the state without an emit of their own,
        // such as langChanges below.
        on<RefreshPage>([this](const RefreshPage &) { emitClone(); });
        if (rules) {
            enableToolWindowRules(60, main, [this](const QString &lang) {
                languages << lang;
                ++current().langChanges;
            });
        }
    }
    void refresh() override { add(RefreshPage{}); }
    void useCloseHook(CloseHook hook) { setCloseHook(std::move(hook)); }
    QStringList languages;

private:
    // Static because it runs while the base class is still to be constructed, when no member of
    // this object can be used.
    static std::unique_ptr<ToolState> makeState(std::shared_ptr<IWindowHandle> window)
    {
        auto state = std::make_unique<ToolState>();
        state->windowController = std::move(window);
        return state;
    }
};

class BlocTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The handler holds this fixture's address, so TearDown() has to take it away before
        // reports is destroyed.
        ErrorGuard::setHandler([this](const QString &r) { reports << r; });
    }
    void TearDown() override { ErrorGuard::resetHandler(); }
    QStringList reports;
};

TEST_F(BlocTest, handlerChangesStateAndEmitsACloneOnALaterTurn)
{
    CounterBloc bloc;
    int emitted = 0;
    QObject::connect(&bloc, &BlocBase::stateChanged, [&] { ++emitted; });
    // Kept only to compare addresses; it is not read through once the events have run.
    const CounterState *before = &bloc.state();
    bloc.add(Increment{2});
    EXPECT_EQ(bloc.state().count, 0) << "add() must not run the handler inline";
    TestSupport::drainEvents();
    EXPECT_EQ(bloc.state().count, 2);
    EXPECT_EQ(emitted, 1);
    EXPECT_NE(&bloc.state(), before) << "a new state object is emitted";
    EXPECT_EQ(bloc.state().viewStat, ViewStat::LOADING);
}

TEST_F(BlocTest, failingHandlerIsReportedAndTheBlocKeepsWorking)
{
    CounterBloc bloc;
    bloc.add(Fail{});
    // Queued behind the failing event: a count of 1 shows that an exception in one handler does
    // not keep the next event from being handled.
    bloc.add(Increment{1});
    TestSupport::drainEvents();
    EXPECT_EQ(reports.size(), 1);
    EXPECT_EQ(bloc.state().count, 1);
}

TEST_F(BlocTest, waitingHandlerInterleavesWithLaterEvents)
{
    // The wait is on a virtual clock: on real time a busy machine can pause the test past it
    // before the later event is looked at.
    VirtualTimerService clock;
    // Installed before the events run, because the SlowNote handler asks TimerService::instance()
    // for its sleep only when it starts.
    clock.install();
    CounterBloc bloc;
    bloc.add(SlowNote{"late"});
    bloc.add(Increment{1});
    TestSupport::drainEvents();
    EXPECT_EQ(bloc.state().count, 1);
    EXPECT_TRUE(bloc.state().note.isEmpty());
    // The handler sleeps 20 ms from the first drain. After 19 the note is still empty; the single
    // millisecond below completes the wait.
    clock.advance(19);
    TestSupport::drainEvents();
    EXPECT_TRUE(bloc.state().note.isEmpty());
    clock.advance(1);
    TestSupport::drainEvents();
    EXPECT_EQ(bloc.state().note, "late");
    // The late handler writes into the state as it is after the wait. Had it kept a copy from
    // before, the count of 1 would have gone back to 0.
    EXPECT_EQ(bloc.state().count, 1);
}

TEST_F(BlocTest, windowResizeRefreshesUntilClosed)
{
    CounterBloc bloc;
    sendEvent(WindowResizedEvent{});
    TestSupport::drainEvents();
    EXPECT_EQ(bloc.refreshes, 1);

    bloc.close();
    sendEvent(WindowResizedEvent{});
    // An event added after close() is dropped: the count stays 0 and does not become 5.
    bloc.add(Increment{5});
    TestSupport::drainEvents();
    EXPECT_EQ(bloc.refreshes, 1);
    EXPECT_EQ(bloc.state().count, 0);
    EXPECT_EQ(bloc.subscriptionCount(), 0u);
}

TEST_F(BlocTest, destroyingALogicObjectWithoutCloseEndsItsSubscriptions)
{
    struct Case {
        const char *name;
        std::function<std::unique_ptr<IWrapper>()> make;
    };
    const Case cases[] = {
        {"wrapper", [] { return std::make_unique<IWrapper>(); }},
        // Its own resize subscription calls refresh() on the page.
        {"page", [] { return std::make_unique<CounterBloc>(); }},
        {"tool page", [] { return std::make_unique<ToolBloc>(std::make_shared<FakeWindow>(),
                                                               std::make_shared<FakeMainWindow>()); }},
    };
    for (const Case &c : cases) {
        auto logic = c.make();
        int delivered = 0;
        logic->registerEvent<WindowResizedEvent>([&delivered](const WindowResizedEvent &) { ++delivered; });
        logic.reset();
        sendEvent(WindowResizedEvent{});
        // The hotkey and the focus call for window 60 are what the tool page listens to, so a
        // subscription left behind would run on a destroyed page here.
        sendEvent(OnHotkeyEvent{HotKeyEnum::close_dialog});
        sendEvent(OnMultiWindowEvent{0, "sub_window_focus", Json{{"windowId", 60}}});
        TestSupport::drainEvents();
        EXPECT_EQ(delivered, 0) << c.name;
    }
}

TEST_F(BlocTest, aHandlerResumingAfterItsPageWentAwayStopsWithoutTouchingIt)
{
    struct Case {
        const char *name;
        bool destroy; // false: only closed
    };
    for (const Case &c : {Case{"destroyed", true}, Case{"closed", false}}) {
        auto bloc = std::make_unique<CounterBloc>();
        AfterWait seen;
        bloc->afterWait = &seen;
        Gate gate;
        bloc->add(WaitAtGate{&gate});
        // Without this the gate could be opened before the handler reached it, and nothing would
        // be resumed.
        ASSERT_TRUE(TestSupport::waitUntil([&] { return gate.isWaiting(); }, 30000)) << c.name;
        if (c.destroy)
            bloc.reset();
        else
            bloc->close();
        // Resumes the handler at once. In the first case its bloc no longer exists, so it has to
        // leave through the lifeline check, which gives stopped 1 and carriedOn 0.
        gate.open();
        TestSupport::drainEvents();
        EXPECT_EQ(seen.stopped, 1) << c.name;
        EXPECT_EQ(seen.carriedOn, 0) << c.name;
        // Only the closed page still has a state to look at; the note must not have been written
        // to it.
        if (bloc) {
            EXPECT_TRUE(bloc->state().note.isEmpty());
        }
    }
    EXPECT_TRUE(reports.isEmpty()) << reports.join('\n').toStdString();
}

TEST_F(BlocTest, aHandlerWhosePageLivesCarriesOnAfterItsWait)
{
    CounterBloc bloc;
    AfterWait seen;
    bloc.afterWait = &seen;
    Gate gate;
    bloc.add(WaitAtGate{&gate});
    ASSERT_TRUE(TestSupport::waitUntil([&] { return gate.isWaiting(); }, 30000));
    gate.open();
    // No drain is needed before this: open() runs the rest of the handler before it returns.
    EXPECT_EQ(seen.carriedOn, 1);
    EXPECT_EQ(bloc.state().note, "after the gate");
}

TEST_F(BlocTest, releaseTwiceCancelsNothingTheSecondTime)
{
    CounterBloc bloc;
    // The one subscription a plain page starts with is the window resize that leads to refresh().
    EXPECT_EQ(bloc.subscriptionCount(), 1u);
    bloc.release();
    EXPECT_EQ(bloc.subscriptionCount(), 0u);
    bloc.release();
    EXPECT_EQ(bloc.subscriptionCount(), 0u);
}

TEST_F(BlocTest, hotkeysBecomeToolWindowEvents)
{
    ToolBloc bloc(std::make_shared<FakeWindow>(), nullptr, false);
    int closes = 0, generates = 0, advances = 0;
    auto s1 = registerGlobalEvent<CloseSubWindow>([&](auto &) { ++closes; });
    auto s2 = registerGlobalEvent<HotkeyGenerate>([&](auto &) { ++generates; });
    auto s3 = registerGlobalEvent<HotkeyAdvance>([&](auto &) { ++advances; });

    struct Case {
        HotKeyEnum action;
        int closes, generates, advances;
    };
    // The expected numbers are running totals, as the counters are not reset between cases. The
    // first row's close still counts in the second, and the last three rows stay at 1, 1, 1
    // because those hotkeys add nothing.
    const Case cases[] = {
        {HotKeyEnum::close_dialog, 1, 0, 0},
        {HotKeyEnum::generate, 1, 1, 0},
        {HotKeyEnum::advanced, 1, 1, 1},
        {HotKeyEnum::engine_list, 1, 1, 1},
        {HotKeyEnum::text2pic, 1, 1, 1},
        {HotKeyEnum::focus_pixvane, 1, 1, 1},
    };
    for (const Case &c : cases) {
        sendEvent(OnHotkeyEvent{c.action});
        TestSupport::drainEvents();
        EXPECT_EQ(closes, c.closes) << int(c.action);
        EXPECT_EQ(generates, c.generates) << int(c.action);
        EXPECT_EQ(advances, c.advances) << int(c.action);
    }
    // These handlers capture local counters by reference while the events are global, so they are
    // cancelled before the counters go out of scope.
    s1.cancel();
    s2.cancel();
    s3.cancel();
}

TEST_F(BlocTest, toolWindowHandlesOnlyCallsAddressedToItsWindow)
{
    auto window = std::make_shared<FakeWindow>();
    ToolBloc bloc(window, std::make_shared<FakeMainWindow>());

    // Four calls to be ignored: another window's id, no arguments at all, arguments without an id,
    // and the right id as text instead of a number.
    sendEvent(OnMultiWindowEvent{0, "change_lang", Json{{"windowId", 40}, {"lang", "en_US"}}});
    sendEvent(OnMultiWindowEvent{0, "change_lang", std::nullopt});
    sendEvent(OnMultiWindowEvent{0, "change_lang", Json{{"lang", "en_US"}}});
    sendEvent(OnMultiWindowEvent{0, "sub_window_focus", Json{{"windowId", "60"}}});
    TestSupport::drainEvents();
    EXPECT_TRUE(bloc.languages.isEmpty());
    EXPECT_EQ(window->focused, 0);

    sendEvent(OnMultiWindowEvent{0, "change_lang", Json{{"windowId", 60}, {"lang", "zh_HK"}}});
    // A call without a language is still handled, with an empty string, so languages gets a second
    // entry and langChanges reaches 2.
    sendEvent(OnMultiWindowEvent{0, "change_lang", Json{{"windowId", 60}}});
    sendEvent(OnMultiWindowEvent{0, "sub_window_focus", Json{{"windowId", 60}}});
    TestSupport::drainEvents();
    EXPECT_EQ(bloc.languages, (QStringList{"zh_HK", ""}));
    EXPECT_EQ(bloc.state().langChanges, 2) << "the language change is followed by a refresh";
    EXPECT_EQ(window->focused, 1);
}

TEST_F(BlocTest, closeHotkeyClosesOnlyWhenTheMainWindowConfirmsThisId)
{
    struct Case {
        QString answer;
        int closed;
    };
    // The answer is compared as text with the window's own id: "060" would be 60 as a number, yet
    // it closes nothing.
    for (const Case &c : {Case{"60", 1}, Case{"", 0}, Case{"40", 0}, Case{"060", 0}}) {
        auto window = std::make_shared<FakeWindow>();
        auto main = std::make_shared<FakeMainWindow>();
        main->answer = c.answer;
        ToolBloc bloc(window, main);
        sendEvent(OnHotkeyEvent{HotKeyEnum::close_dialog});
        TestSupport::drainEvents(10);
        EXPECT_EQ(main->asked, std::vector<int>{60}) << c.answer.toStdString();
        EXPECT_EQ(window->closed, c.closed) << c.answer.toStdString();
        bloc.close();
    }
}

// A window with something of its own open is asked only once the main window agreed, and keeps
// the window when it says so.
TEST_F(BlocTest, aCloseHookDecidesOnlyAfterTheMainWindowAgreed)
{
    struct Case {
        const char *name;
        QString answer;
        bool hookCloses;
        int asked;
        int closed;
    };
    // In the last row the hook would let the window close but is asked 0 times, which shows that
    // the main window's refusal ends the matter before the hook.
    const Case cases[] = {
        {"agreed, hook closes", "60", true, 1, 1},
        {"agreed, hook keeps the window", "60", false, 1, 0},
        {"refused", "", true, 0, 0},
    };
    for (const Case &c : cases) {
        auto window = std::make_shared<FakeWindow>();
        auto main = std::make_shared<FakeMainWindow>();
        main->answer = c.answer;
        ToolBloc bloc(window, main);
        int asked = 0;
        bloc.useCloseHook([&asked, closes = c.hookCloses]() -> QCoro::Task<bool> {
            ++asked;
            co_return closes;
        });
        sendEvent(OnHotkeyEvent{HotKeyEnum::close_dialog});
        TestSupport::drainEvents(10);
        EXPECT_EQ(asked, c.asked) << c.name;
        EXPECT_EQ(window->closed, c.closed) << c.name;
        bloc.close();
    }
}

TEST_F(BlocTest, aCloseConfirmedAfterThePageWentAwayClosesNothing)
{
    auto window = std::make_shared<FakeWindow>();
    auto main = std::make_shared<FakeMainWindow>();
    main->answer = "60";
    Gate gate;
    main->gate = &gate;
    auto bloc = std::make_unique<ToolBloc>(window, main);
    sendEvent(OnHotkeyEvent{HotKeyEnum::close_dialog});
    ASSERT_TRUE(TestSupport::waitUntil([&] { return gate.isWaiting(); }, 30000));
    // The page goes while the main window's answer is pending. The test's own shared pointers keep
    // both fakes alive, since the waiting call still reads main->answer and the test reads
    // window->closed.
    bloc.reset();
    // The answer "60" would confirm the close, so only the page's absence keeps closed at 0.
    gate.open();
    TestSupport::drainEvents();
    EXPECT_EQ(window->closed, 0);
    EXPECT_TRUE(reports.isEmpty()) << reports.join('\n').toStdString();
}

} // namespace
