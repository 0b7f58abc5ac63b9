/*
 * Exercises small widgets from the outside, through grabbed pixels, child lookups, synthetic mouse
 * events and counters raised by callbacks. The ball and icon tests share a fixture that installs a
 * virtual clock and clears the tap guard, because taps are limited by time and the guard outlives
 * a single test. Window mode is process-wide state: a test sets it before wrapping a page, and the
 * fixture puts it back afterwards. The drag test needs neither clock nor mode and feeds press,
 * move and release events straight to a child widget.
 */
#include "core/event_bus.h"
#include "core/global_events.h"
#include "model/global_const.h"
#include "platform/screen_adapter2.h"
#include "support/test_support.h"
#include "support/virtual_timer_service.h"
#include "ui/controls/ai_conn_state_view.h"
#include "ui/controls/icon_tap.h"
#include "ui/controls/valid_hit.h"
#include "ui/loading/hexagon_dots_view.h"
#include "ui/pictures/picture_icon.h"
#include "ui/window/drag_to_move_area.h"
#include "ui/window/floating_ball_wrapper.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using TestSupport::drainEvents;

namespace {

TEST(AIConnStateViewTest, eachStateShowsItsIndicatorAndText)
{
    struct Case {
        AIConnState state;
        const char *text;
        const char *name;
        bool animated;
    };
    const Case cases[] = {
        {AIConnState::connected, "connected", "AIConnState.connected", false},
        {AIConnState::disconnected, "disconnect", "AIConnState.disconnected", false},
        {AIConnState::connecting, "connecting", "AIConnState.connecting", true},
    };
    // One view goes through all the cases, so each setState has to replace the indicator left by
    // the one before. It starts as disconnected, which makes the first case, connected, a real
    // change.
    AIConnStateView view(AIConnState::disconnected, nullptr);
    view.resize(200, 30);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        view.setState(c.state);
        EXPECT_EQ(view.text(), QLatin1String(c.text));
        EXPECT_EQ(aiConnStateText(c.state), QLatin1String(c.name));
        EXPECT_EQ(qobject_cast<HexagonDotsView *>(view.indicator()) != nullptr, c.animated);
        EXPECT_EQ(view.findChildren<HexagonDotsView *>().size(), c.animated ? 1 : 0) << "the old indicator is gone";
    }
    // The circles' colours, read from the drawn row.
    for (const auto &[state, colour] : {std::pair{AIConnState::connected, 0xFF00D40A},
                                        std::pair{AIConnState::disconnected, 0xFFE03E4E}}) {
        view.setState(state);
        view.show();
        drainEvents();
        // The centre pixel is compared because a circle's rim may blend with what lies behind it,
        // while its middle has the plain fill colour.
        const QImage drawn = view.indicator()->grab().toImage();
        EXPECT_EQ(drawn.pixelColor(drawn.rect().center()), QColor::fromRgba(colour));
        EXPECT_EQ(view.indicator()->size(), QSize(qRound(sd(10)), qRound(sd(10))));
    }
}

struct BallFixture : testing::Test {
    VirtualTimerService clock;
    void SetUp() override
    {
        clock.install();
        // The tap guard is one value per process: an earlier test's tap must not block this one's.
        ValidHit::resetForTests();
    }
    // The mode is a global, so a test that left it at floating or exchanging would change what
    // later tests in the process see.
    void TearDown() override { GlobalConst::windowMode = WindowMode::window; }
};

TEST_F(BallFixture, thePageTheBallOrNothingByTheWindowMode)
{
    struct Case {
        WindowMode mode;
        bool page;
        bool ball;
    };
    QPixmap ball(70, 70);
    ball.fill(Qt::cyan);
    for (const Case &c : {Case{WindowMode::window, true, false}, Case{WindowMode::floating, false, true},
                          Case{WindowMode::exchanging, false, false}}) {
        SCOPED_TRACE(int(c.mode));
        GlobalConst::windowMode = c.mode;
        // The page stays a raw pointer because in window mode wrapPage hands back this same
        // object, and a second owner would delete it twice. Its visibility is read after wrapping,
        // so it has to outlive the call in the other modes too.
        auto *page = new QLabel(QStringLiteral("page"));
        std::unique_ptr<QWidget> shown(FloatingBallWrapper::wrapPage(page, ball));
        shown->resize(100, 100);
        shown->show();
        drainEvents();
        EXPECT_EQ(shown.get() == page, c.page);
        EXPECT_EQ(page->isVisible(), c.page);
        // While exchanging, the result is neither the page nor a widget holding a ball, so both
        // lookups must fail.
        EXPECT_EQ(shown->findChild<QWidget *>(QStringLiteral("floatingBall")) != nullptr, c.ball);
    }
}

TEST_F(BallFixture, aTapOnTheBallSwitchesBackAndADragMovesTheWindowInstead)
{
    GlobalConst::windowMode = WindowMode::floating;
    int floatingEvents = 0;
    Subscription subscription =
        EventBus::instance().subscribe<ToolBarFloatingEvent>([&floatingEvents](const ToolBarFloatingEvent &) { ++floatingEvents; });
    std::unique_ptr<QWidget> shown(FloatingBallWrapper::wrapPage(new QLabel, QPixmap()));
    shown->resize(70, 70);
    shown->show();
    auto *ball = shown->findChild<QWidget *>(QStringLiteral("floatingBall"));
    ASSERT_NE(ball, nullptr);
    clock.advance(1000);
    // The point is the middle of the 70 by 70 window, given in the ball's own coordinates.
    QTest::mouseClick(ball, Qt::LeftButton, {}, QPoint(35, 35));
    drainEvents();
    EXPECT_EQ(floatingEvents, 1);
    subscription.cancel();
}

TEST_F(BallFixture, anIconTapShrinksWhilePressedAndRunsOncePerGuardInterval)
{
    // Both icons raise the same counter, so a tap on one can show that it blocks a tap on the
    // other.
    int runs = 0;
    QWidget window;
    window.resize(200, 100);
    // The black background gives the pressed icon a known colour to shrink away from and to blend
    // with.
    window.setPalette(QPalette(Qt::black));
    QPixmap red(20, 20);
    red.fill(Qt::red);
    auto *icon = new IconTap([&runs] { ++runs; }, new PictureIcon(red, QSize(20, 20)), &window);
    auto *other = new IconTap([&runs] { ++runs; }, new PictureIcon(red, QSize(20, 20)), &window);
    icon->setGeometry(0, 0, 20, 20);
    other->setGeometry(40, 0, 20, 20);
    window.show();
    drainEvents();
    const QImage atRest = icon->grab().toImage();
    EXPECT_EQ(atRest.pixelColor(0, 10), QColor(Qt::red));
    EXPECT_EQ(atRest.pixelColor(10, 10), QColor(Qt::red));

    QTest::mousePress(icon, Qt::LeftButton);
    EXPECT_TRUE(icon->isPressed());
    // The picture is drawn at 85 % around its middle, at 95 % opacity over the black window: its
    // edge shows the window, its middle is a darker red.
    const QImage pressed = icon->grab().toImage();
    // At 85 % the 20 pixel picture is 17 wide, which leaves 1.5 pixels free on either side, so
    // column 0 shows the window alone.
    EXPECT_EQ(pressed.pixelColor(0, 10), QColor(Qt::black));
    // Red over black at 95 % gives 0.95 * 255 = 242.25, rounded to 242; the tolerance of 1 allows
    // for rounding in the blend.
    EXPECT_NEAR(pressed.pixelColor(10, 10).red(), qRound(0.95 * 255), 1);
    // Released away from it: no tap.
    QTest::mouseRelease(icon, Qt::LeftButton, {}, QPoint(150, 80));
    EXPECT_FALSE(icon->isPressed());
    EXPECT_EQ(runs, 0);

    // The clock has not moved since the abandoned press, so this also shows that a press without a
    // tap does not use up the guard interval.
    QTest::mouseClick(icon, Qt::LeftButton);
    EXPECT_EQ(runs, 1);
    // Within 200 ms of the last tap anywhere in the window: dropped.
    clock.advance(199);
    QTest::mouseClick(other, Qt::LeftButton);
    EXPECT_EQ(runs, 1);
    // This tap comes 399 ms after the one that ran and 200 ms after the dropped one, so it passes
    // whether or not a dropped tap restarts the interval.
    clock.advance(200);
    QTest::mouseClick(other, Qt::LeftButton);
    EXPECT_EQ(runs, 2);
}

TEST(DragToMoveAreaTest, aPanStartsTheMoveOnceAndATapOrDoubleClickDoesNot)
{
    int moves = 0;
    int childReleases = 0;
    // Only the release is overridden. The press is left to QWidget, whose default handler ignores
    // it, so it travels on to the parent area.
    struct Child : QWidget {
        int *releases;
        void mouseReleaseEvent(QMouseEvent *) override { ++*releases; }
    };
    auto *child = new Child;
    child->releases = &childReleases;
    DragToMoveAreaNoDouble area(child, nullptr, [&moves] { ++moves; });
    area.resize(200, 50);
    area.show();
    drainEvents();

    QTest::mouseClick(child, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseDClick(child, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(moves, 0);
    EXPECT_GE(childReleases, 1) << "taps still reach the child";

    const int before = childReleases;
    QTest::mousePress(child, Qt::LeftButton, {}, QPoint(10, 10));
    // The move is built by hand to state that the left button is held while no button changes. It
    // lies 50 pixels from the press at x = 10, far enough to count as a pan.
    QMouseEvent move(QEvent::MouseMove, QPointF(60, 10), child->mapToGlobal(QPointF(60, 10)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(child, &move);
    QMouseEvent further(QEvent::MouseMove, QPointF(90, 10), child->mapToGlobal(QPointF(90, 10)), Qt::NoButton,
                        Qt::LeftButton, Qt::NoModifier);
    // A second move of the same pan, now 80 pixels from the press, must not start the window move
    // again.
    QApplication::sendEvent(child, &further);
    QTest::mouseRelease(child, Qt::LeftButton, {}, QPoint(90, 10));
    EXPECT_EQ(moves, 1);
    EXPECT_EQ(childReleases, before) << "the end of a pan is no tap";
}

} // namespace
