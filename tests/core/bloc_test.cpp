#include "core/base_window_bloc.h"
#include "core/error_guard.h"

#include "support/test_support.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <qcoro/qcorotimer.h>

namespace {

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

class CounterBloc : public BaseBloc<CounterState> {
public:
    CounterBloc()
        : BaseBloc(std::make_unique<CounterState>())
    {
        on<Increment>([this](const Increment &e) {
            current().count += e.by;
            emitClone();
        });
        on<Fail>([](const Fail &) { throw std::runtime_error("handler failed"); });
        on<SlowNote>([this](const SlowNote &e) -> QCoro::Task<> {
            QTimer timer;
            timer.start(20);
            co_await timer;
            current().note = e.text;
            emitClone();
        });
        on<RefreshPage>([this](const RefreshPage &) {
            ++refreshes;
            emitClone();
        });
    }
    void refresh() override { add(RefreshPage{}); }
    int refreshes = 0;
};

struct ToolState : StateBase<ToolState, BaseWindowState> {
    int langChanges = 0;
};

class FakeWindow : public IWindowHandle {
public:
    int windowId() const override { return 60; }
    void focus() override { ++focused; }
    void close() override { ++closed; }
    int focused = 0;
    int closed = 0;
};

class FakeMainWindow : public IMainWindowLink {
public:
    QCoro::Task<QString> closeSubWindowWindowId(int windowId) override
    {
        asked.push_back(windowId);
        co_return answer;
    }
    QString answer;
    std::vector<int> asked;
};

class ToolBloc : public BaseWindowBloc<ToolState> {
public:
    ToolBloc(std::shared_ptr<IWindowHandle> window, std::shared_ptr<IMainWindowLink> main, bool rules = true)
        : BaseWindowBloc(makeState(window))
    {
        on<RefreshPage>([this](const RefreshPage &) { emitClone(); });
        if (rules) {
            enableToolWindowRules(60, main, [this](const QString &lang) {
                languages << lang;
                ++current().langChanges;
            });
        }
    }
    void refresh() override { add(RefreshPage{}); }
    QStringList languages;

private:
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
    bloc.add(Increment{1});
    TestSupport::drainEvents();
    EXPECT_EQ(reports.size(), 1);
    EXPECT_EQ(bloc.state().count, 1);
}

TEST_F(BlocTest, waitingHandlerInterleavesWithLaterEvents)
{
    CounterBloc bloc;
    bloc.add(SlowNote{"late"});
    bloc.add(Increment{1});
    TestSupport::drainEvents();
    EXPECT_EQ(bloc.state().count, 1);
    EXPECT_TRUE(bloc.state().note.isEmpty());
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !bloc.state().note.isEmpty(); }));
    EXPECT_EQ(bloc.state().note, "late");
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
    bloc.add(Increment{5});
    TestSupport::drainEvents();
    EXPECT_EQ(bloc.refreshes, 1);
    EXPECT_EQ(bloc.state().count, 0);
    EXPECT_EQ(bloc.subscriptionCount(), 0u);
}

TEST_F(BlocTest, releaseTwiceCancelsNothingTheSecondTime)
{
    CounterBloc bloc;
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
    s1.cancel();
    s2.cancel();
    s3.cancel();
}

TEST_F(BlocTest, toolWindowHandlesOnlyCallsAddressedToItsWindow)
{
    auto window = std::make_shared<FakeWindow>();
    ToolBloc bloc(window, std::make_shared<FakeMainWindow>());

    sendEvent(OnMultiWindowEvent{0, "change_lang", Json{{"windowId", 40}, {"lang", "en_US"}}});
    sendEvent(OnMultiWindowEvent{0, "change_lang", std::nullopt});
    sendEvent(OnMultiWindowEvent{0, "change_lang", Json{{"lang", "en_US"}}});
    sendEvent(OnMultiWindowEvent{0, "sub_window_focus", Json{{"windowId", "60"}}});
    TestSupport::drainEvents();
    EXPECT_TRUE(bloc.languages.isEmpty());
    EXPECT_EQ(window->focused, 0);

    sendEvent(OnMultiWindowEvent{0, "change_lang", Json{{"windowId", 60}, {"lang", "zh_HK"}}});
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

} // namespace
