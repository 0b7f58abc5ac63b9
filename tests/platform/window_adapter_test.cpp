/*
 * Exercises window sizing, window flags and the filter that turns Qt window events into global
 * ones, on real QWidgets. setSize() is a task, so runTask() finishes it before the window is
 * inspected. The pin set by setAlwaysOnTop() is static and outlives a test's window, so tests that
 * turn it on turn it off again before they end.
 */
#include "core/event_bus.h"
#include "core/global_events.h"
#include "platform/platform_manager.h"
#include "platform/window_adapter.h"
#include "platform/window_lifecyle.h"
#include "support/test_support.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include <gtest/gtest.h>

using TestSupport::runTask;

TEST(WindowAdapter, setSize_sizesTheWindowWithItsLimits_andShowsIt)
{
    QWidget window;
    // The small ball size comes first so that its limits are in force; the panel size can be
    // reached only if setSize() replaces them.
    runTask(WindowAdapter::setSize(&window, 74, 74, {}, true));
    // Height comes before width here, so the expected size is 350 by 672. The maximum is 1.2 times
    // that: 420, and 806.4 rounded to 806.
    runTask(WindowAdapter::setSize(&window, 672, 350));
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.size(), QSize(350, 672));
    EXPECT_EQ(window.minimumSize(), QSize(350, 672));
    EXPECT_EQ(window.maximumSize(), QSize(420, 806));
    // Linux resizes no window by its own edges: the main window draws its own frame.
    EXPECT_FALSE(PlatformManager::dragResizeEnabledOn(SystemInfo::current()));
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::FramelessWindowHint));
}

TEST(WindowAdapter, setSize_runsTheCallback_andLeavesExactlyOneLifecycleListener)
{
    QWidget window;
    int called = 0;
    runTask(WindowAdapter::setSize(&window, 672, 350, [&] { ++called; }));
    runTask(WindowAdapter::setSize(&window, 672, 350, [&] { ++called; }));
    EXPECT_EQ(called, 2);
    // Clears what setSize() itself queued, so the count below covers the resize alone.
    TestSupport::drainEvents();

    int resized = 0;
    auto sub = registerGlobalEvent<WindowResizedEvent>([&](const WindowResizedEvent &) { ++resized; });
    // Lies within the limits of 350 to 420 by 672 to 806, so it is not clamped. A second filter
    // left by the repeated setSize() would make the count 2.
    window.resize(400, 700);
    TestSupport::drainEvents();
    EXPECT_EQ(resized, 1);
    sub.cancel();
}

TEST(WindowLifecyle, focusAndBlur_becomeFocusEvents_otherWindowEventsAreIgnored)
{
    QWidget window;
    WindowLifecyle lifecycle;
    window.installEventFilter(&lifecycle);
    std::vector<bool> focus;
    int resized = 0;
    auto focusSub = registerGlobalEvent<OnFocusEvent>([&](const OnFocusEvent &event) { focus.push_back(event.isResume); });
    auto resizeSub = registerGlobalEvent<WindowResizedEvent>([&](const WindowResizedEvent &) { ++resized; });
    for (const QEvent::Type type : {QEvent::WindowActivate, QEvent::WindowDeactivate, QEvent::Move, QEvent::Show,
                                    QEvent::WindowStateChange, QEvent::FocusIn}) {
        QEvent event(type);
        QCoreApplication::sendEvent(&window, &event);
    }
    TestSupport::drainEvents();
    // Activation gives true and deactivation false, in that order; FocusIn must not add a third
    // entry.
    EXPECT_EQ(focus, (std::vector<bool>{true, false}));
    EXPECT_EQ(resized, 0);
    focusSub.cancel();
    resizeSub.cancel();
}

TEST(WindowAdapter, pin_isAppliedOnEverySetSize)
{
    QWidget window;
    WindowAdapter::setAlwaysOnTop(true);
    runTask(WindowAdapter::setSize(&window, 672, 350));
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    WindowAdapter::setAlwaysOnTop(false);
    runTask(WindowAdapter::setSize(&window, 672, 350));
    EXPECT_FALSE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

TEST(WindowAdapter, windowStyle_followsWhetherTheSystemResizesByTheEdges)
{
    using Os = SystemInfo::Os;
    struct Case {
        const char *name;
        SystemInfo system;
        bool pinned;
        bool ball;
        bool frameless;
        bool onTop;
    };
    // A ball is frameless; a panel keeps its frame on Windows 10 and macOS and loses it on Windows
    // 7. Being pinned sets the flag on the Windows 7 panel but not on the Windows 10 one, while
    // the Windows 10 ball stays on top unpinned.
    const std::vector<Case> cases{
        {"Windows 10 ball", {Os::Windows, 10}, false, true, true, true},
        {"Windows 10 panel, pinned", {Os::Windows, 10}, true, false, false, false},
        {"macOS panel", {Os::MacOS, 14}, false, false, false, false},
        {"Windows 7 panel", {Os::Windows, 6}, false, false, true, false},
        {"Windows 7 panel, pinned", {Os::Windows, 6}, true, false, true, true},
        {"Linux ball", {Os::Linux, 0}, false, true, true, false},
    };
    for (const Case &c : cases) {
        QWidget window;
        WindowAdapter::setAlwaysOnTop(c.pinned);
        const double side = c.ball ? 74 : 672;
        // The system is passed in, so the rows do not depend on the host. For the ball, 74 * 1.2 =
        // 88.8 gives the limit of 89.
        runTask(WindowAdapter::setSize(&window, side, c.ball ? 74 : 350, {}, c.ball, c.system));
        EXPECT_EQ(window.windowFlags().testFlag(Qt::FramelessWindowHint), c.frameless) << c.name;
        EXPECT_EQ(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint), c.onTop) << c.name;
        if (c.ball) {
            EXPECT_EQ(window.maximumSize(), QSize(89, 89)) << c.name;
        }
    }
    WindowAdapter::setAlwaysOnTop(false);
}
