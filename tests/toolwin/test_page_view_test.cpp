/*
 * Checks that the test page shows its title and reaches the initialised state, and that its bloc
 * emits a new state on a refresh or a window resize. Events are handled from the queue, so
 * drainEvents() has to follow each action before the state is read.
 */
#include "core/event_bus.h"
#include "core/global_events.h"
#include "support/log_capture.h"
#include "support/recording_window_controller.h"
#include "support/test_support.h"
#include "toolwin/test_page_bloc.h"
#include "toolwin/test_page_view.h"

#include <QLabel>

#include <gtest/gtest.h>

using TestSupport::drainEvents;

namespace {

TEST(TestPageViewTest, showsItsTitleBarInitialisesAndKeepsItsWindow)
{
    auto controller = std::make_shared<RecordingWindowController>();
    RouteSettings route{QStringLiteral("TEST"), Json{{"k", 1}}};
    auto view = std::make_unique<TestPageView>(controller, route, TestSupport::freshTexts());
    drainEvents();

    const TestPageState &state = view->bloc().state();
    EXPECT_EQ(state.viewStat, ViewStat::INITED);
    ASSERT_TRUE(state.windowController);
    EXPECT_EQ(state.windowController->windowId(), controller->windowId());
    bool titled = false;
    for (const QLabel *label : view->findChildren<QLabel *>())
        titled = titled || label->text() == QStringLiteral("测试");
    EXPECT_TRUE(titled);

    // Capturing starts just before the view is destroyed, so the line found must come from its
    // closing.
    LogCapture log;
    view.reset();
    EXPECT_TRUE(log.contains(QStringLiteral("子窗体关闭 dispose")));
}

TEST(TestPageViewTest, refreshAndResize_emitANewStateEqualToTheOld)
{
    RouteSettings route{QStringLiteral("TEST"), Json{{"k", 1}}};
    TestPageBloc bloc(route, nullptr);
    bloc.add(TestPageInitEvent{});
    drainEvents();
    int states = 0;
    QObject::connect(&bloc, &BlocBase::stateChanged, [&] { ++states; });

    // Keeps the address alone, to tell a new state object from the old one changed in place. The
    // contents are compared separately below.
    const TestPageState *before = &bloc.state();
    bloc.refresh();
    drainEvents();
    EXPECT_EQ(states, 1);
    EXPECT_NE(&bloc.state(), before);
    EXPECT_EQ(bloc.state().viewStat, ViewStat::INITED);
    ASSERT_TRUE(bloc.state().routeSettings);
    EXPECT_EQ(bloc.state().routeSettings->arguments, route.arguments);

    // The bloc hears of the resize through the shared event bus, without a direct call.
    EventBus::instance().post(WindowResizedEvent{});
    drainEvents();
    EXPECT_EQ(states, 2);
    bloc.close();
}

} // namespace
