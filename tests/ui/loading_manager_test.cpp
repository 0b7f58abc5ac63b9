/*
 * Checks the loading layer that LoadingManager opens as a dialog through UIX over a real window.
 * The tests show and hide it, then compare the manager's own answers, layer() and showing(), with
 * the dialogs UIX lists as open. They call settle() after a hide or a close, before reading that
 * list.
 */
#include "support/test_support.h"
#include "support/virtual_timer_service.h"
#include "ui/controls/valid_hit.h"
#include "ui/dialogs/dialog_overlay.h"
#include "ui/loading/hexagon_dots_view.h"
#include "ui/loading/loading_manager.h"
#include "ui/toast_view.h"
#include "ui/uix.h"

#include <QLabel>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

using TestSupport::settle;

namespace {

struct LoadingFixture : testing::Test {
    VirtualTimerService clock;
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    std::shared_ptr<UIX> uix;
    std::unique_ptr<LoadingManager> loading;

    void SetUp() override
    {
        clock.install();
        // The tap guard is one value per process: an earlier test's tap must not block this one's.
        ValidHit::resetForTests();
        window->resize(500, 700);
        window->show();
        // The callback reads `window` when it is called, so the window must outlive the use of
        // `uix`.
        uix = std::make_shared<UIX>([this] { return window.get(); }, nullptr);
        loading = std::make_unique<LoadingManager>(uix);
    }
    void TearDown() override
    {
        // Users go before what they use: the manager holds `uix`, whose callback returns the
        // window. Events left over are settled while the fixture and its clock still exist.
        loading.reset();
        uix.reset();
        window.reset();
        settle();
    }

    // Opens a dialog that is not the manager's and returns its overlay, so tests can tell it from
    // the loading layer.
    DialogOverlay *showTip()
    {
        auto *tip = new QLabel(QStringLiteral("tip"));
        tip->setMinimumSize(200, 100);
        return uix->showDialog(tip);
    }
};

TEST_F(LoadingFixture, theLayerCoversTheWholeWindowWithTheAnimationInItsMiddle)
{
    loading->showLoading();
    ASSERT_NE(loading->layer(), nullptr);
    EXPECT_TRUE(loading->showing());
    QWidget *view = loading->layer()->view();
    EXPECT_EQ(view->geometry(), window->rect());
    auto *dots = view->findChild<HexagonDotsView *>();
    ASSERT_NE(dots, nullptr);
    EXPECT_EQ(dots->colour(), QColor::fromRgba(0xFF39B0FA));
    EXPECT_EQ(dots->geometry().center(), view->rect().center());
    // The window grows: the layer still covers it.
    window->resize(800, 900);
    settle();
    EXPECT_EQ(view->geometry(), window->rect());
}

TEST_F(LoadingFixture, aSecondShowIsIgnoredAndOneHideEndsIt)
{
    loading->showLoading();
    loading->showLoading();
    EXPECT_EQ(uix->openDialogs().size(), 1);
    loading->hideLoading();
    settle();
    EXPECT_TRUE(uix->openDialogs().isEmpty());
    EXPECT_FALSE(loading->showing());
    EXPECT_EQ(loading->layer(), nullptr);
}

// The user's dialog must survive a hide that finds no loading layer, and a hide that runs while
// the user's dialog lies above the loading layer takes out the layer only.
TEST_F(LoadingFixture, hideLoadingClosesOnlyItsOwnLayer)
{
    DialogOverlay *tip = showTip();
    loading->hideLoading();
    settle();
    EXPECT_EQ(uix->openDialogs(), QList<DialogOverlay *>{tip});

    loading->showLoading();
    // Taken now, as layer() is null after a hide; from then on the pointer is only compared, never
    // dereferenced.
    DialogOverlay *layer = loading->layer();
    DialogOverlay *above = showTip();
    loading->hideLoading();
    settle();
    // The order counts too: the dialog opened first stays ahead of the later one.
    EXPECT_EQ(uix->openDialogs(), (QList<DialogOverlay *>{tip, above}));
    EXPECT_FALSE(uix->openDialogs().contains(layer));

    // A second hide finds nothing of its own to close.
    loading->hideLoading();
    settle();
    EXPECT_EQ(uix->openDialogs().size(), 2);
}

TEST_F(LoadingFixture, aLayerClosedByAnotherHandNoLongerCountsAsShowing)
{
    loading->showLoading();
    // This goes past hideLoading(), so the manager must notice by itself that its layer is gone;
    // otherwise the next showLoading() would be ignored as a repeat.
    TestSupport::runTask(uix->closeDialog());
    settle();
    EXPECT_FALSE(loading->showing());
    loading->showLoading();
    EXPECT_TRUE(loading->showing());
    EXPECT_EQ(uix->openDialogs().size(), 1);
}

TEST_F(LoadingFixture, aTapOnTheLayerShowsItsTipOrNothingAndNeverClosesIt)
{
    struct Case {
        QString clickTip;
        QString toast;
    };
    const Case cases[] = {{{}, {}}, {QStringLiteral("切换模型中，请耐心等待"), QStringLiteral("切换模型中，请耐心等待")}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.clickTip.toStdString());
        loading->showLoading(c.clickTip);
        QWidget *view = loading->layer()->view();
        clock.advance(1000);
        QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(10, 10));
        // Escape is a second way to dismiss a dialog, and the layer must outlast it as well as the
        // click.
        QTest::keyClick(loading->layer(), Qt::Key_Escape);
        settle();
        ToastView *toast = uix->shownToast();
        // No toast counts as an empty text, which is what the row without a tip expects.
        EXPECT_EQ(toast ? toast->message() : QString(), c.toast);
        EXPECT_NE(loading->layer(), nullptr);
        loading->hideLoading();
        clock.advance(3000);
        settle();
    }
}

} // namespace
