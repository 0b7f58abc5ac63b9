/*
 * Tests the root logic that switches the program between its panel and a small floating ball, with
 * time under the test's control. Requests go in over the global event bus or straight to the logic
 * object; a fake window manager, an event listener and a state listener note when each effect
 * came, in milliseconds since the test began. The tests then compare whole lists of times. The
 * window mode and the error handler are shared by the process, so the fixture sets both before
 * each test and restores them after it.
 */
#include "app/app_bloc.h"
#include "app/app_window_manager.h"
#include "app/entry_page.h"
#include "core/constants.h"
#include "core/error_guard.h"
#include "core/event_bus.h"
#include "core/global_events.h"
#include "model/global_const.h"
#include "support/test_support.h"
#include "support/virtual_timer_service.h"

#include <QLabel>

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

using TestSupport::drainEvents;

namespace {

// A window manager that records each resize with the virtual time it came at and reports the
// window ready at once. `failAt` makes the resize of that index fail.
class FakeWindowManager : public AppWindowManager {
public:
    struct Resize {
        qint64 atMs;
        double height;
        double width;
        bool frameless;
        bool withCallback;
    };

    // Times in `resizes` count from this moment. The clock is kept by reference and must outlive
    // the manager.
    explicit FakeWindowManager(const VirtualTimerService &clock)
        : m_clock(clock)
        , m_start(clock.nowMs())
    {
    }

    // Height comes before width here, the reverse of QSizeF.
    QCoro::Task<> setSize(double height, double width, std::function<void()> callback, bool frameless) override
    {
        // Taken before the entry is added, so it is the entry's own index. A resize that fails is
        // still recorded: with failAt = 1 the list ends up with two entries.
        const int index = int(resizes.size());
        resizes.push_back({m_clock.nowMs() - m_start, height, width, frameless, bool(callback)});
        // Thrown inside a coroutine, the error is kept in the task and reaches the code that
        // awaits it.
        if (index == failAt)
            throw std::runtime_error("resize refused");
        // Runs within the call itself, so what the callback sets off carries the same time as the
        // resize.
        if (callback)
            callback();
        co_return;
    }
    QCoro::Task<QSizeF> scaledWindowSize(QSizeF designSize) override { co_return designSize * scale; }
    void close() override { ++closes; }

    std::vector<Resize> resizes;
    int closes = 0;
    // No index equals -1, so by default no resize fails.
    int failAt = -1;
    double scale = 1.5;

private:
    const VirtualTimerService &m_clock;
    qint64 m_start;
};

struct AppBlocTest : testing::Test {
    // Declared first and therefore destroyed last, after the window manager that refers to it.
    VirtualTimerService clock;
    std::shared_ptr<FakeWindowManager> window;
    std::unique_ptr<AppBloc> bloc;
    std::vector<qint64> exchangeEventsAt;
    std::vector<qint64> statesAt;
    std::vector<QString> errors;
    Subscription exchanges;
    qint64 start = 0;

    void SetUp() override
    {
        // The clock is in place before the logic object exists, so the object's sleeps run on
        // virtual time.
        clock.install();
        start = clock.nowMs();
        GlobalConst::windowMode = WindowMode::window;
        ErrorGuard::setHandler([this](const QString &report) { errors.push_back(report); });
        window = std::make_shared<FakeWindowManager>(clock);
        bloc = std::make_unique<AppBloc>(window);
        QObject::connect(bloc.get(), &BlocBase::stateChanged, [this] { statesAt.push_back(clock.nowMs() - start); });
        exchanges = registerGlobalEvent<WindowOrFloatingExchangeEvent>(
            [this](const WindowOrFloatingExchangeEvent &) { exchangeEventsAt.push_back(clock.nowMs() - start); });
    }
    void TearDown() override
    {
        // Cancelled before the clock runs on, so that late refreshes do not write to the list
        // during the teardown.
        exchanges.cancel();
        bloc.reset();
        // The sleeps still under way end, and find the logic gone, before the clock goes with them.
        clock.advance(60'000);
        drainEvents();
        ErrorGuard::resetHandler();
        GlobalConst::windowMode = WindowMode::window;
    }

    // Moves to an absolute time since the test began: after advanceTo(200), advanceTo(500)
    // advances by 300. The first drain lets posted requests begin their sleeps before time moves;
    // the second lets the woken ones finish. Call it with rising times, since an earlier one would
    // give a negative distance.
    void advanceTo(qint64 ms)
    {
        drainEvents();
        clock.advance(start + ms - clock.nowMs());
        drainEvents();
    }
};

TEST_F(AppBlocTest, floatingRequest_exchangesToFramelessBallAfter500ms_thenRefreshesWhenReadyAndOneSecondLater)
{
    EventBus::instance().post(ToolBarFloatingEvent{});
    drainEvents();
    EXPECT_EQ(GlobalConst::windowMode, WindowMode::exchanging);
    EXPECT_EQ(exchangeEventsAt, (std::vector<qint64>{0}));

    // One millisecond short of the delay nothing has been resized, which pins the switch to 500
    // exactly.
    advanceTo(499);
    EXPECT_TRUE(window->resizes.empty());
    EXPECT_EQ(GlobalConst::windowMode, WindowMode::exchanging);

    advanceTo(500);
    EXPECT_EQ(GlobalConst::windowMode, WindowMode::floating);
    // One switch resizes twice to the same size, and only the second call carries the callback, so
    // one refresh follows at 500.
    ASSERT_EQ(window->resizes.size(), 2u);
    for (const auto &resize : window->resizes) {
        // The ball is not scaled to the display.
        EXPECT_EQ(resize.atMs, 500);
        EXPECT_EQ(resize.height, 74);
        EXPECT_EQ(resize.width, 74);
        EXPECT_TRUE(resize.frameless);
    }
    EXPECT_FALSE(window->resizes[0].withCallback);
    EXPECT_TRUE(window->resizes[1].withCallback);
    EXPECT_EQ(exchangeEventsAt, (std::vector<qint64>{0, 500}));
    EXPECT_EQ(statesAt, (std::vector<qint64>{500}));

    advanceTo(1500);
    EXPECT_EQ(exchangeEventsAt, (std::vector<qint64>{0, 500, 1500}));
    EXPECT_EQ(statesAt, (std::vector<qint64>{500, 1500}));
    // Well past the last refresh, to show that no further one comes.
    advanceTo(5000);
    EXPECT_EQ(exchangeEventsAt.size(), 3u);
    EXPECT_TRUE(errors.empty());
}

TEST_F(AppBlocTest, secondRequestDuringExchange_alwaysGoesBackToThePanel_ballAt500PanelAt700)
{
    // Each request waits its own 500 ms: the one at 0 ends at 500 with the ball, the one at 200
    // ends at 700 with the panel, although the mode was still `exchanging` when it came.
    bloc->add(FloatingEvent{});
    advanceTo(200);
    bloc->add(FloatingEvent{});
    drainEvents();
    EXPECT_EQ(GlobalConst::windowMode, WindowMode::exchanging);

    advanceTo(500);
    EXPECT_EQ(GlobalConst::windowMode, WindowMode::floating);
    advanceTo(700);
    EXPECT_EQ(GlobalConst::windowMode, WindowMode::window);

    ASSERT_EQ(window->resizes.size(), 4u);
    EXPECT_EQ(window->resizes[1].atMs, 500);
    EXPECT_TRUE(window->resizes[1].frameless);
    // The panel: 500 x 960 times the panel factor, scaled afresh for the display.
    const double width = 500 * Constants::mainPanelFactor * window->scale;
    const double height = 960 * Constants::mainPanelFactor * window->scale;
    // Entries 0 and 1 belong to the ball, 2 and 3 to the panel.
    for (int i : {2, 3}) {
        EXPECT_EQ(window->resizes[i].atMs, 700);
        EXPECT_DOUBLE_EQ(window->resizes[i].width, width);
        EXPECT_DOUBLE_EQ(window->resizes[i].height, height);
        EXPECT_FALSE(window->resizes[i].frameless);
    }
    EXPECT_TRUE(window->resizes[3].withCallback);

    // Stopping at 1500 lets the first switch's late refresh be stamped before the clock moves on
    // to 1700 for the second's.
    advanceTo(1500);
    advanceTo(1700);
    EXPECT_EQ(exchangeEventsAt, (std::vector<qint64>{0, 200, 500, 700, 1500, 1700}));
}

TEST_F(AppBlocTest, failingResize_keepsTheTargetMode_skipsTheRefresh_andReportsTheError)
{
    // Fails the second resize, the one with the callback. The refresh hangs on that callback, so
    // the event posted at the request stays the only one.
    window->failAt = 1;
    bloc->add(FloatingEvent{});
    advanceTo(3000);
    EXPECT_EQ(GlobalConst::windowMode, WindowMode::floating);
    EXPECT_EQ(window->resizes.size(), 2u);
    EXPECT_EQ(exchangeEventsAt, (std::vector<qint64>{0}));
    EXPECT_TRUE(statesAt.empty());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].contains(QStringLiteral("resize refused")));
}

TEST_F(AppBlocTest, initRefreshAndClose_followTheRootRules)
{
    bloc->add(AppInitEvent{});
    drainEvents();
    EXPECT_EQ(bloc->state().viewStat, ViewStat::INITED);
    // Kept only to compare addresses: a refresh has to put a new state object in place even though
    // viewStat stays the same.
    const AppState *before = &bloc->state();
    bloc->refresh();
    drainEvents();
    EXPECT_NE(&bloc->state(), before);
    EXPECT_EQ(bloc->state().viewStat, ViewStat::INITED);

    // A resize of the main window rebuilds the whole shell.
    EventBus::instance().post(WindowResizedEvent{});
    drainEvents();
    // One state each for the init, the refresh and the resize.
    EXPECT_EQ(statesAt.size(), 3u);

    EventBus::instance().post(ToolBarCloseAppEvent{});
    drainEvents();
    EXPECT_EQ(window->closes, 1);

    // After the logic object closed, the bus reaches it no more.
    bloc->close();
    EventBus::instance().post(ToolBarCloseAppEvent{});
    EventBus::instance().post(ToolBarFloatingEvent{});
    // Runs past both 500 and 1500, the times at which a switch that had started after all would
    // show.
    advanceTo(2000);
    EXPECT_EQ(window->closes, 1);
    EXPECT_EQ(GlobalConst::windowMode, WindowMode::window);
}

TEST_F(AppBlocTest, entryPage_showsTheBallWhileFloating_andTheSameContentAgainAfterwards)
{
    // The page makes its own root logic: the fixture's would take the same requests.
    bloc.reset();
    auto *content = new QLabel(QStringLiteral("panel"));
    // The picture is read when the ball first shows, once: the panel's first frame waits for no
    // picture it does not draw.
    int ballReads = 0;
    EntryPage page(content, nullptr, window, [&ballReads] {
        ++ballReads;
        QPixmap ball(70, 70);
        ball.fill(Qt::cyan);
        return ball;
    });
    page.resize(350, 672);
    page.show();
    // Searches on each call and copes with a ball widget that does not exist yet, which counts as
    // not shown.
    auto ballShown = [&] {
        const QWidget *shown = page.findChild<QWidget *>(QStringLiteral("floatingBall"));
        return shown && shown->isVisible();
    };
    drainEvents();
    EXPECT_TRUE(content->isVisible());
    EXPECT_EQ(ballReads, 0);

    EventBus::instance().post(ToolBarFloatingEvent{});
    advanceTo(100);
    // While switching, neither the page nor the ball.
    EXPECT_FALSE(content->isVisible());
    EXPECT_FALSE(ballShown());
    advanceTo(500);
    EXPECT_TRUE(ballShown());
    EXPECT_FALSE(content->isVisible());
    EXPECT_EQ(ballReads, 1);

    EventBus::instance().post(ToolBarFloatingEvent{});
    // The second request came at 500, so its switch ends at 1000 and its late refresh is due at
    // 2000; the next stop lies beyond both.
    advanceTo(1000);
    advanceTo(2500);
    EXPECT_FALSE(ballShown());
    EXPECT_TRUE(content->isVisible());
    EXPECT_EQ(content->text(), QStringLiteral("panel"));

    EventBus::instance().post(ToolBarFloatingEvent{});
    // Requested at 2500, the ball is due again at 3000. The counter stays at 1 because the picture
    // from the first showing is used again.
    advanceTo(3000);
    advanceTo(3500);
    EXPECT_TRUE(ballShown());
    EXPECT_EQ(ballReads, 1);
}

} // namespace
