/*
 * Drives the bars that ToolBar builds for the main window, a tool window and a dialog, and checks
 * which icons they hold, what a tap sets off, and how their heights and corners come out. Two
 * tests ask the static rules directly with tables; the others run on BarFixture, where a tap's
 * outcome is read from a recording controller, the event bus, or the dialogs a UIX has open. Time
 * comes from a virtual clock, and it matters: a guard shared by the whole process drops a tap that
 * follows another too closely, so a test has to advance the clock between taps.
 */
#include "core/constants.h"
#include "core/event_bus.h"
#include "core/global_events.h"
#include "platform/screen_adapter2.h"
#include "support/recording_window_controller.h"
#include "support/test_support.h"
#include "support/virtual_timer_service.h"
#include "ui/controls/pill_button.h"
#include "ui/controls/scale_tap.h"
#include "ui/controls/valid_hit.h"
#include "ui/dialogs/common_center_dialog.h"
#include "ui/dialogs/dialog_overlay.h"
#include "ui/dialogs/tip_dialog_widgets.h"
#include "ui/uix.h"
#include "ui/window/tool_bar.h"
#include "ui_test_support.h"

#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

using TestSupport::settle;

namespace {

// Each row is checked twice, against the rule itself and against a bar really built from the same
// inputs, so the two cannot drift apart. The last row pins that a platform that is neither macOS
// nor Windows goes without the button even when it is asked for.
TEST(ToolBarRules, theFoldButtonShowsOnlyOnMacOsWhenAskedFor)
{
    struct Case {
        bool showFold;
        ToolbarPlatform platform;
        bool shown;
    };
    const Case cases[] = {
        {true, ToolbarPlatform::macOS, true},    {false, ToolbarPlatform::macOS, false},
        {true, ToolbarPlatform::windows, false}, {false, ToolbarPlatform::windows, false},
        {true, ToolbarPlatform::other, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "showFold " << c.showFold << " platform " << int(c.platform));
        EXPECT_EQ(ToolBar::showsFold(c.showFold, c.platform), c.shown);
        MainToolbarOptions options;
        options.platform = c.platform;
        // The pointer frees the bar at the end of each row, so the next lookup of "foldIcon"
        // starts from a fresh one.
        std::unique_ptr<QWidget> bar(ToolBar::mainToolbar(nullptr, c.showFold, options));
        EXPECT_EQ(bar->findChild<QWidget *>(QStringLiteral("foldIcon")) != nullptr, c.shown);
    }
}

// A callback wins over any stage, as its two rows show with Generating and Normal. Without one,
// Uploading, Generating and Sorting ask first, while GetImage and PushImage already close at once
// like Normal.
TEST(ToolBarRules, theCloseIconAsksFirstOnlyWhileAGenerationRuns)
{
    struct Case {
        bool callback;
        GenerationStage stage;
        ToolBar::CloseStep step;
    };
    const Case cases[] = {
        {false, GenerationStage::Uploading, ToolBar::CloseStep::confirmFirst},
        {false, GenerationStage::Generating, ToolBar::CloseStep::confirmFirst},
        {false, GenerationStage::Sorting, ToolBar::CloseStep::confirmFirst},
        {false, GenerationStage::GetImage, ToolBar::CloseStep::closeNow},
        {false, GenerationStage::PushImage, ToolBar::CloseStep::closeNow},
        {false, GenerationStage::Normal, ToolBar::CloseStep::closeNow},
        {true, GenerationStage::Generating, ToolBar::CloseStep::runCallback},
        {true, GenerationStage::Normal, ToolBar::CloseStep::runCallback},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "callback " << c.callback << " stage " << int(c.stage));
        EXPECT_EQ(ToolBar::closeStep(c.callback, c.stage), c.step);
    }
}

// Holds what a bar needs around it: the clock, a window to sit in, the UIX that opens dialogs on
// that window, and the controller whose closed and dragged counts the tests read.
struct BarFixture : testing::Test {
    VirtualTimerService clock;
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    std::shared_ptr<UIX> uix;
    std::shared_ptr<RecordingWindowController> controller = std::make_shared<RecordingWindowController>(7);

    void SetUp() override
    {
        clock.install();
        // The tap guard is one value per process: an earlier test's tap must not block this one's.
        ValidHit::resetForTests();
        window->resize(600, 400);
        // The window owns this layout. It has to be a QVBoxLayout, because place() casts to that
        // type without a check.
        new QVBoxLayout(window.get());
        window->layout()->setContentsMargins(0, 0, 0, 0);
        // The getter looks at `window` on each call, so once TearDown has reset it the UIX is
        // given null and not a dangling pointer.
        uix = std::make_shared<UIX>([this] { return window.get(); }, nullptr);
    }
    // The window goes first and takes the bars placed in it along. settle() comes last, so that
    // work still queued by the window or the UIX runs within this test and not in the next.
    void TearDown() override
    {
        window.reset();
        uix.reset();
        // Undoes the console flag, which theConsoleIconShowsOnlyWithTheConsoleFlag leaves switched
        // on after its last round.
        Constants::resetForTests();
        settle();
    }

    // Puts `bar` at the top of the window, which owns it from here on. The stretch below takes the
    // spare height, so the bar isn't pulled tall, and the window is shown and settled before
    // returning, so that the icons have their final places when a tap aims at their centres.
    QWidget *place(QWidget *bar)
    {
        window->layout()->addWidget(bar);
        static_cast<QVBoxLayout *>(window->layout())->addStretch();
        window->show();
        settle();
        return bar;
    }

    // A tap as the user makes it, past the window's tap guard.
    void tap(QWidget *bar, const char *name)
    {
        // Icons are found by object name. A failed ASSERT leaves just this helper: the test that
        // called it goes on, and fails again at its next expectation.
        auto *icon = bar->findChild<QWidget *>(QString::fromLatin1(name));
        ASSERT_NE(icon, nullptr) << name;
        tap(icon);
    }
    void tap(QWidget *widget)
    {
        // Lets the guard of the previous tap run out first; without this step the second of two
        // taps in a row would be dropped. The settle() after the click gives a question or a close
        // it started the time to happen before the test looks.
        clock.advance(1000);
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
        settle();
    }
};

TEST_F(BarFixture, aToolWindowClosesAtOnceOrAfterTheUserConfirms)
{
    auto dialogs = std::make_shared<TipDialogWidgets>(uix, DialogTexts{}, nullptr);
    GenerationStage stage = GenerationStage::Normal;
    SubWindowToolbarOptions options;
    // Captured by reference, so the test can change the stage of a bar that is already built. The
    // close icon therefore has to ask for the stage at each tap and not keep the one it was built
    // with.
    options.stage = [&stage] { return stage; };
    // The copy of `dialogs` held by the lambda keeps the dialog helper alive for as long as the
    // bar can ask.
    options.confirmCancel = [dialogs] { return ToolBar::askCancelGeneration(dialogs); };
    QWidget *bar = place(ToolBar::subWindowToolbar(nullptr, controller, QStringLiteral("AI引擎列表"), options));
    // Gives null when no dialog or more than one is open, and when the open one is of another
    // type, so a single ASSERT_NE covers all of these. It looks afresh at each call because every
    // question is a new dialog.
    const auto question = [this]() -> CommonCenterDialog * {
        if (uix->openDialogs().size() != 1)
            return nullptr;
        return qobject_cast<CommonCenterDialog *>(uix->openDialogs().first()->view());
    };

    tap(bar, "closeIcon");
    EXPECT_EQ(controller->closed, 1);

    // While generating: a tap outside the question, then "think more", leave the window open.
    stage = GenerationStage::Generating;
    tap(bar, "closeIcon");
    ASSERT_NE(question(), nullptr);
    EXPECT_EQ(question()->descText(), langKeyName(LangKey::cancel_gen_tip));
    // The click has to land on the mask near the corner, and tap() would hit the middle, where the
    // question lies. The clock is therefore advanced by hand here.
    clock.advance(1000);
    QTest::mouseClick(uix->openDialogs().first(), Qt::LeftButton, {}, QPoint(2, 2));
    settle();
    EXPECT_TRUE(uix->openDialogs().isEmpty());
    EXPECT_EQ(controller->closed, 1);

    tap(bar, "closeIcon");
    ASSERT_NE(question(), nullptr);
    EXPECT_EQ(question()->leftButton()->text(), langKeyName(LangKey::think_more));
    tap(question()->leftButton());
    EXPECT_TRUE(uix->openDialogs().isEmpty());
    EXPECT_EQ(controller->closed, 1);

    tap(bar, "closeIcon");
    ASSERT_NE(question(), nullptr);
    // The right button is the yes: the question goes away and the window closes, which takes the
    // count from 1 to 2.
    tap(question()->rightButton());
    EXPECT_TRUE(uix->openDialogs().isEmpty());
    EXPECT_EQ(controller->closed, 2);
}

// The close icon is a tap of the window like any other: within the guard of the tap before it
// (generate, then close at once) it is a double tap and nothing happens, whatever the generation
// state; once the guard is over it asks or closes.
TEST_F(BarFixture, aToolWindowsCloseWithinTheTapGuardOfAnotherTap_isDropped)
{
    auto dialogs = std::make_shared<TipDialogWidgets>(uix, DialogTexts{}, nullptr);
    GenerationStage stage = GenerationStage::Uploading;
    SubWindowToolbarOptions options;
    options.stage = [&stage] { return stage; };
    options.confirmCancel = [dialogs] { return ToolBar::askCancelGeneration(dialogs); };
    QWidget *bar = place(ToolBar::subWindowToolbar(nullptr, controller, QString(), options));
    auto *close = bar->findChild<QWidget *>(QStringLiteral("closeIcon"));
    ASSERT_NE(close, nullptr);
    // Makes a first tap that does nothing but start the guard, waits `afterMs`, then clicks the
    // close icon. The click can't go through tap(), whose own second on the clock would end the
    // guard under test.
    const auto closeAfterAnotherTap = [&](qint64 afterMs) {
        clock.advance(1000);
        // The second advanced above ends any guard left by an earlier call; if this tap were
        // itself dropped, the measured wait would start from the wrong moment.
        ASSERT_TRUE(ValidHit::run([] {})) << "the tap before";
        clock.advance(afterMs);
        QTest::mouseClick(close, Qt::LeftButton, {}, close->rect().center());
        settle();
    };

    // Uploading would bring up the question, so an empty list shows that the tap was dropped
    // before the stage mattered.
    closeAfterAnotherTap(ValidHit::guardMs - 50);
    EXPECT_TRUE(uix->openDialogs().isEmpty());
    closeAfterAnotherTap(ValidHit::guardMs + 1);
    ASSERT_EQ(uix->openDialogs().size(), 1);
    EXPECT_EQ(qobject_cast<CommonCenterDialog *>(uix->openDialogs().first()->view())->descText(),
              langKeyName(LangKey::cancel_gen_tip));
    tap(qobject_cast<CommonCenterDialog *>(uix->openDialogs().first()->view())->leftButton());
    EXPECT_EQ(controller->closed, 0);

    stage = GenerationStage::Normal;
    // The edge belongs to the guard: a tap exactly guardMs after the last is still dropped, and
    // one a millisecond later closes the window.
    closeAfterAnotherTap(ValidHit::guardMs);
    EXPECT_EQ(controller->closed, 0);
    closeAfterAnotherTap(ValidHit::guardMs + 1);
    EXPECT_EQ(controller->closed, 1);
}

// With no dialog helper, or with one whose UIX has no window, nobody can be asked. The task must
// then still finish, and with false, the answer that leaves the generation running.
TEST_F(BarFixture, theCancelQuestionAnswersNoWithoutAWindowToShowItOn)
{
    EXPECT_FALSE(TestSupport::runTask(ToolBar::askCancelGeneration(nullptr)));
    auto windowless = std::make_shared<UIX>([] { return nullptr; }, nullptr);
    EXPECT_FALSE(TestSupport::runTask(
        ToolBar::askCancelGeneration(std::make_shared<TipDialogWidgets>(windowless, DialogTexts{}, nullptr))));
}

TEST_F(BarFixture, aCallbackTakesThePlaceOfClosing)
{
    int called = 0;
    SubWindowToolbarOptions options;
    options.callback = [&called]() -> QCoro::Task<> {
        ++called;
        co_return;
    };
    // Generating would normally bring up the question, so this stage shows that the callback skips
    // the question as well as the closing.
    options.stage = [] { return GenerationStage::Generating; };
    QWidget *bar = place(ToolBar::subWindowToolbar(nullptr, controller, QString(), options));
    tap(bar, "closeIcon");
    EXPECT_EQ(called, 1);
    EXPECT_EQ(controller->closed, 0);
    EXPECT_TRUE(uix->openDialogs().isEmpty());
}

TEST_F(BarFixture, aPressAnywhereButTheIconsMovesTheToolWindow)
{
    QWidget *bar = place(ToolBar::subWindowToolbar(nullptr, controller, {}));
    EXPECT_EQ(bar->height(), qRound(sd(30))) << "30 design units without a titleHeight";
    EXPECT_EQ(bar->findChild<QLabel *>(QStringLiteral("title"))->text(), QString());
    // Pointer down is enough: no drag needed.
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(5, 5));
    // The title label covers part of the bar; a press on it has to move the window just as one on
    // the bare bar does, which makes two drags in all.
    QTest::mousePress(bar->findChild<QLabel *>(QStringLiteral("title")), Qt::LeftButton);
    settle();
    EXPECT_EQ(controller->dragged, 2);
    // A tap begins with a press too. The count staying at 2 shows that the icon keeps its press
    // from reaching the bar.
    tap(bar, "closeIcon");
    EXPECT_EQ(controller->dragged, 2);
}

TEST_F(BarFixture, theMainBarMinimisesOnlyAWindowThatIsNotMinimised)
{
    bool minimised = false;
    int minimiseCalls = 0;
    MainToolbarOptions options;
    // Read at the time of the tap: the same bar minimises on the first tap and does nothing on the
    // second, when the flag has changed.
    options.isMinimized = [&minimised] { return minimised; };
    options.minimize = [&minimiseCalls] { ++minimiseCalls; };
    QWidget *bar = place(ToolBar::mainToolbar(nullptr, false, options));
    tap(bar, "minimiseIcon");
    EXPECT_EQ(minimiseCalls, 1);
    minimised = true;
    tap(bar, "minimiseIcon");
    EXPECT_EQ(minimiseCalls, 1);
}

// The mask is clicked only if it is shown and a handler for it was given; otherwise the fold event
// goes out. Exactly one of the two happens in each row, so a tap is neither lost nor answered
// twice.
TEST_F(BarFixture, theFoldButtonClearsTheMaskOrFoldsTheWindow)
{
    struct Case {
        const char *name;
        bool maskFlag;
        bool withClickMask;
        int maskClicks;
        int floatingEvents;
    };
    const Case cases[] = {
        {"mask shown", true, true, 1, 0},
        {"no mask", false, true, 0, 1},
        {"mask shown, no logic object", true, false, 0, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        int maskClicks = 0;
        int floatingEvents = 0;
        Subscription subscription =
            EventBus::instance().subscribe<ToolBarFloatingEvent>([&floatingEvents](const ToolBarFloatingEvent &) { ++floatingEvents; });
        MainToolbarOptions options;
        // The fold icon exists only on macOS, so the platform is fixed here to let the test run on
        // any machine.
        options.platform = ToolbarPlatform::macOS;
        options.maskShown = [flag = c.maskFlag] { return flag; };
        // Left unset in the last row, where the bar has to notice the missing handler and fall
        // back to the event.
        if (c.withClickMask)
            options.clickMask = [&maskClicks] { ++maskClicks; };
        std::unique_ptr<QWidget> bar(ToolBar::mainToolbar(nullptr, true, options));
        bar->resize(400, 20);
        bar->show();
        tap(bar.get(), "foldIcon");
        EXPECT_EQ(maskClicks, c.maskClicks);
        EXPECT_EQ(floatingEvents, c.floatingEvents);
        // Ends the subscription before the counter it refers to goes out of scope at the end of
        // the row.
        subscription.cancel();
    }
}

// The main bar doesn't close anything itself but publishes an event. The dialog bar closes the
// dialog it sits in, and leaves one opened earlier alone.
TEST_F(BarFixture, theCloseOfTheMainBarAndOfADialogBar)
{
    int closeEvents = 0;
    Subscription subscription =
        EventBus::instance().subscribe<ToolBarCloseAppEvent>([&closeEvents](const ToolBarCloseAppEvent &) { ++closeEvents; });
    QWidget *main = place(ToolBar::mainToolbar(nullptr, true));
    EXPECT_EQ(main->height(), qRound(sd(20)));
    tap(main, "closeIcon");
    EXPECT_EQ(closeEvents, 1);
    subscription.cancel();

    auto *below = new QLabel(QStringLiteral("below"));
    below->setMinimumSize(100, 100);
    DialogOverlay *first = uix->showDialog(below);
    auto *dialog = new QWidget;
    dialog->setMinimumSize(300, 200);
    QWidget *dialogBar = ToolBar::subDialogToolbar(nullptr, uix);
    // The bar sits in the dialog without a layout, so its place is set by hand, and after
    // setParent(), which moves a widget to the origin. Both come before showDialog(), because a
    // child added to a parent already visible would stay hidden.
    dialogBar->setParent(dialog);
    dialogBar->setGeometry(0, 0, 300, dialogBar->height());
    uix->showDialog(dialog);
    settle();
    tap(dialogBar, "closeIcon");
    EXPECT_EQ(uix->openDialogs(), QList<DialogOverlay *>{first});
}

// Each bar keeps its height in design units at every scale the screens give; the dialog bar's
// close icon lies inside it, centred, and clear of the dialog's rounded corner (of radius 12 at
// most).
TEST_F(BarFixture, theBarsKeepTheirHeightsAtEveryScale_andTheDialogsCloseIconItsRoom)
{
    for (const double factor : {0.8, 0.84, 0.9, 1.0, 1.09, 1.24, 1.5, 2.0}) {
        SCOPED_TRACE(factor);
        // Declared before the bars, so the factor is set when they work out their sizes and is
        // dropped only after they are gone. At 0.84 the 20 units come to 16.8, a bar 17 pixels
        // high, and the 30 units to 25.2, which gives 25.
        UiTestSupport::ScaleScope scale(factor);
        std::unique_ptr<QWidget> main(ToolBar::mainToolbar(nullptr, true));
        std::unique_ptr<QWidget> sub(ToolBar::subWindowToolbar(nullptr, controller, {}));
        std::unique_ptr<QWidget> dialog(ToolBar::subDialogToolbar(nullptr, uix));
        EXPECT_EQ(main->height(), qRound(sd(20)));
        EXPECT_EQ(sub->height(), qRound(sd(30)));
        EXPECT_EQ(dialog->height(), qRound(sd(20)));

        dialog->resize(qRound(sd(349)), dialog->height());
        dialog->show();
        settle();
        auto *close = dialog->findChild<ScaleTap *>(QStringLiteral("closeIcon"));
        ASSERT_NE(close, nullptr);
        // The picture, drawn at its size in the middle of its touch box.
        QRectF icon(QPointF(0, 0), QSizeF(qRound(sd(12)), qRound(sd(12))));
        icon.moveCenter(QRectF(close->child()->mapTo(dialog.get(), QPoint(0, 0)), close->child()->size()).center());
        EXPECT_TRUE(QRectF(dialog->rect()).contains(icon)) << "inside the bar";
        // Compares the room above with the room below. One pixel of difference is allowed because
        // whole pixels can't always be halved: a 10-pixel picture in a 17-pixel bar leaves 7, or 3
        // and 4.
        EXPECT_LE(qAbs(icon.top() - (dialog->height() - icon.bottom())), 1.0) << "centred in its height";
        EXPECT_GE(dialog->width() - icon.right(), qRound(sd(12))) << "clear of the rounded corner";
    }
}

// A dialog bar on a panel with rounded corners leaves the corners' outside clear, so the panel's
// rounding shows; without a radius it fills its whole rectangle.
TEST_F(BarFixture, aDialogBarKeepsItsPanelsRoundedTopCorners)
{
    const qreal radius = 12;
    for (const qreal given : {qreal(0), radius}) {
        SCOPED_TRACE(given);
        std::unique_ptr<QWidget> bar(ToolBar::subDialogToolbar(nullptr, uix, given));
        bar->resize(200, bar->height());
        QImage drawn(bar->size(), QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels. Cleared first, it keeps alpha 0 wherever the bar
        // paints nothing, and the corner checks rest on that.
        drawn.fill(Qt::transparent);
        // Leaves out DrawChildren, so that no icon or label can cover the pixels sampled below.
        bar->render(&drawn, QPoint(), QRegion(), QWidget::DrawWindowBackground);
        const bool rounded = given > 0;
        for (const QPoint corner : {QPoint(0, 0), QPoint(drawn.width() - 1, 0)})
            EXPECT_EQ(qAlpha(drawn.pixel(corner)), rounded ? 0 : 255) << corner.x();
        EXPECT_EQ(qAlpha(drawn.pixel(drawn.width() / 2, 0)), 255) << "the top edge between the corners";
        EXPECT_EQ(qAlpha(drawn.pixel(0, drawn.height() - 1)), 255) << "the bottom corners stay square";
        EXPECT_EQ(drawn.pixel(drawn.width() / 2, drawn.height() / 2), ToolBar::titleBarColour);
    }
}

TEST_F(BarFixture, theConsoleIconShowsOnlyWithTheConsoleFlag)
{
    for (bool flag : {false, true}) {
        SCOPED_TRACE(flag);
        // Set before the bars are built, since the icon is looked for in bars that are never told
        // of a later change. The dialog bar goes without it under either value.
        Constants::setLogConsoleForTests(flag);
        std::unique_ptr<QWidget> main(ToolBar::mainToolbar(nullptr, true));
        std::unique_ptr<QWidget> sub(ToolBar::subWindowToolbar(nullptr, controller, {}));
        std::unique_ptr<QWidget> dialog(ToolBar::subDialogToolbar(nullptr, uix));
        EXPECT_EQ(main->findChild<QWidget *>(QStringLiteral("consoleIcon")) != nullptr, flag);
        EXPECT_EQ(sub->findChild<QWidget *>(QStringLiteral("consoleIcon")) != nullptr, flag);
        EXPECT_EQ(dialog->findChild<QWidget *>(QStringLiteral("consoleIcon")), nullptr);
    }
}

} // namespace
