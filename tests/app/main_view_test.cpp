/*
 * Checks the main frame on screen: a MainView driven by a MainBloc over recording ports, with a
 * button and a line edit as its two pages. show() builds the pair and sends the init event; the
 * tests then click widgets or send events, and drain the event loop before they look at the
 * result. Taps are spaced by moving a virtual clock, so no test waits for the repeat guard.
 */
#include "app/main_bloc.h"
#include "app/main_view.h"
#include "app/nav_menu_view.h"
#include "app/no_engine_view.h"
#include "recording_frame_ports.h"

#include "support/test_support.h"
#include "support/virtual_timer_service.h"
#include "ui/controls/valid_hit.h"
#include "ui/window/tool_bar.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The frame on screen with two pages that show whether they were used.
struct MainScreen : testing::Test {
    VirtualTimerService clock;
    std::shared_ptr<RecordingFramePorts> ports = std::make_shared<RecordingFramePorts>();
    std::unique_ptr<MainBloc> bloc;
    std::unique_ptr<MainView> view;
    QPointer<QPushButton> generationButton;
    QPointer<QLineEdit> settingsField;
    int pagesMade = 0;
    int generationPressed = 0;

    void SetUp() override
    {
        TimerService::setInstance(&clock);
        ValidHit::resetForTests();
    }
    void TearDown() override
    {
        // Needs show() to have run, because the bloc is used without a null check. The view goes
        // first since it was built on the raw bloc pointer, and the virtual clock is taken out
        // last, after the drain has run what was still queued.
        view.reset();
        bloc->close();
        bloc.reset();
        TestSupport::drainEvents();
        TimerService::setInstance(nullptr);
    }
    void show(bool hasEngine)
    {
        ports->hasEngine = hasEngine;
        bloc = std::make_unique<MainBloc>(ports);
        MainPages pages;
        // Both factories count in pagesMade, so a page built again on a later switch shows as a
        // count above 2.
        pages.generation = [this] {
            ++pagesMade;
            generationButton = new QPushButton(QStringLiteral("generate"));
            QObject::connect(generationButton, &QPushButton::clicked, [this] { ++generationPressed; });
            return generationButton.data();
        };
        pages.settings = [this] {
            ++pagesMade;
            settingsField = new QLineEdit;
            return settingsField.data();
        };
        view = std::make_unique<MainView>(bloc.get(), nullptr, std::move(pages));
        view->resize(420, 700);
        view->show();
        bloc->add(MainInitEvent{});
        TestSupport::drainEvents(20);
    }
    // Taps more than the taps' repeat guard apart.
    void click(QWidget *widget)
    {
        clock.advance(1000);
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
        TestSupport::drainEvents(20);
    }
};

} // namespace

TEST_F(MainScreen, withoutAnEngine_showsTheNoEngineScreen_whoseButtonAddsOne_andTheDialogsSuccessShowsThePages)
{
    show(false);
    EXPECT_TRUE(view->noEngine()->isVisible());
    EXPECT_FALSE(view->navMenu()->isVisible());
    click(view->noEngine()->connectButton());
    EXPECT_TRUE(ports->didAny("addEngine"));

    // The click above only leaves a record in the ports; the success of the connection is played
    // by this event.
    sendEvent(AIConnectStateEvent{true});
    TestSupport::drainEvents(20);
    EXPECT_FALSE(view->noEngine()->isVisible());
    EXPECT_TRUE(view->navMenu()->isVisible());
    EXPECT_EQ(view->currentPage(), generationButton.data());
}

TEST_F(MainScreen, switchingPages_keepsEachPageAsItWas)
{
    show(true);
    click(view->navMenu()->entry(1));
    ASSERT_EQ(view->currentPage(), settingsField.data());
    settingsField->setText(QStringLiteral("typed"));
    click(view->navMenu()->entry(0));
    EXPECT_EQ(view->currentPage(), generationButton.data());
    click(view->navMenu()->entry(1));
    EXPECT_EQ(settingsField->text(), QStringLiteral("typed"));
    EXPECT_EQ(pagesMade, 2);
}

TEST_F(MainScreen, theMask_swallowsClicksOnThePage_andAClickOnItBringsTheToolWindowsForward)
{
    show(true);
    ports->openWindows = {50};
    sendEvent(OnMultiWindowEvent{50, QStringLiteral("disable_main_control"), std::nullopt});
    TestSupport::drainEvents(20);
    ASSERT_TRUE(view->mask()->isVisible());

    // The press aimed at the page's button lands on the mask.
    const QPoint onButton = view->mask()->mapFromGlobal(generationButton->mapToGlobal(generationButton->rect().center()));
    ASSERT_TRUE(view->mask()->rect().contains(onButton));
    // QTest delivers a click straight to the widget it is given, so it would reach the mask even
    // under the page. childAt() checks what a real press at this point would hit.
    EXPECT_EQ(view->window()->childAt(view->mask()->mapTo(view->window(), onButton)), view->mask());
    clock.advance(1000);
    QTest::mouseClick(view->mask(), Qt::LeftButton, {}, onButton);
    TestSupport::drainEvents(20);
    EXPECT_EQ(generationPressed, 0);
    EXPECT_TRUE(ports->didAny(R"(call:50:sub_window_focus:{"windowId":50})"));

    // With no tool window open any more, the frame's regained focus lifts the mask, and the same
    // button takes clicks again.
    ports->openWindows.clear();
    sendEvent(OnFocusEvent{true});
    TestSupport::drainEvents(20);
    EXPECT_FALSE(view->mask()->isVisible());
    click(generationButton);
    EXPECT_EQ(generationPressed, 1);
}

// The frame's title bar is drawn in the title-bar colour itself, whatever lies under it.
TEST_F(MainScreen, theTitleBarIsDrawnInTheTitleBarColour)
{
    show(true);
    QWidget *bar = view->findChild<QWidget *>(QStringLiteral("mainToolbar"));
    ASSERT_NE(bar, nullptr);
    const QImage drawn = view->grab().toImage();
    // A point 4 pixels from the bar's left edge at half its height, mapped to the view because the
    // picture shows the whole view. Comparing rgba() includes the alpha value.
    const QPoint dragArea = bar->mapTo(view.get(), QPoint(4, bar->height() / 2));
    EXPECT_EQ(drawn.pixelColor(dragArea).rgba(), QColor::fromRgba(ToolBar::titleBarColour).rgba());
}
