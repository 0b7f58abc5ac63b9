/*
 * Asks the quit question on a real dialog and checks the answer that comes back to the awaiting
 * caller. The fixture supplies the window, the UIX that opens dialogs on it and a virtual clock;
 * UixPlatformDialogs gets the UIX and the texts through callbacks. A test starts the question,
 * finds its overlay among the open dialogs, clicks, and waits for the coroutine to store the
 * choice. With no UIX to ask, the answer has to come without a dialog.
 */
#include "app/uix_platform_dialogs.h"
#include "support/test_support.h"
#include "support/virtual_timer_service.h"
#include "ui/controls/pill_button.h"
#include "ui/controls/valid_hit.h"
#include "ui/dialogs/common_center_dialog.h"
#include "ui/dialogs/dialog_overlay.h"
#include "ui/uix.h"

#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Builds a text from the key's own name, so the checks need no translations and a swapped key
// shows up as a wrong text.
QString textOf(LangKey key)
{
    return QStringLiteral("T:") + langKeyName(key);
}

struct UixPlatformDialogsTest : testing::Test {
    VirtualTimerService clock;
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    std::shared_ptr<UIX> uix;

    void SetUp() override
    {
        clock.install();
        // The guard's state outlasts a single test, so it is cleared at both ends.
        ValidHit::resetForTests();
        window->resize(800, 800);
        window->show();
        uix = std::make_shared<UIX>([this] { return window.get(); }, nullptr);
    }
    void TearDown() override
    {
        // The UIX reaches the window through its callback, so it goes first; events still queued
        // are drained once both are gone.
        uix.reset();
        window.reset();
        TestSupport::drainEvents();
        ValidHit::resetForTests();
    }
};

} // namespace

TEST_F(UixPlatformDialogsTest, theQuitQuestionShowsOnTheDialogFrameAndAnswersHowItWasLeft)
{
    enum class Leave { left, right, mask };
    struct Case {
        const char *name;
        Leave leave;
        DialogChoice choice;
    };
    const Case cases[] = {
        {"left", Leave::left, DialogChoice::Left},
        {"right", Leave::right, DialogChoice::Right},
        {"mask", Leave::mask, DialogChoice::Dismissed},
    };
    UixPlatformDialogs dialogs([this] { return uix; }, [] { return DialogTexts{&textOf, {}}; });
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<DialogChoice> choice;
        // Named: the coroutine reads its captures through the closure, which must outlive it.
        const auto ask = [&]() -> QCoro::Task<> {
            choice = co_await dialogs.showQuitDialog(LangKey::signout, LangKey::confirm_exist, LangKey::cancel,
                                                     LangKey::quit);
        };
        // A QCoro task runs at once up to its first suspension, so the dialog must already be open
        // on the next line. Exactly one open dialog also means that the previous round's has left
        // the list.
        auto asking = ask();
        ASSERT_EQ(uix->openDialogs().size(), 1);
        DialogOverlay *overlay = uix->openDialogs().first();
        auto *view = qobject_cast<CommonCenterDialog *>(overlay->view());
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->titleText(), textOf(LangKey::signout));
        EXPECT_EQ(view->descText(), textOf(LangKey::confirm_exist));
        EXPECT_EQ(view->leftButton()->text(), textOf(LangKey::cancel));
        EXPECT_EQ(view->rightButton()->text(), textOf(LangKey::quit));
        // One millisecond past the guard span on the virtual clock, so the click falls outside it
        // without real waiting.
        clock.advance(ValidHit::guardMs + 1);
        // The mask case clicks the overlay itself at (2, 2), a corner point clear of the dialog in
        // the middle.
        if (c.leave == Leave::left)
            QTest::mouseClick(view->leftButton(), Qt::LeftButton);
        else if (c.leave == Leave::right)
            QTest::mouseClick(view->rightButton(), Qt::LeftButton);
        else
            QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(2, 2));
        // The answer may arrive some time after the click; the assertion also keeps an empty
        // choice from being read below.
        ASSERT_TRUE(TestSupport::waitUntil([&] { return choice.has_value(); }, 30000));
        EXPECT_EQ(*choice, c.choice);
    }
}

TEST_F(UixPlatformDialogsTest, withoutADialogServiceTheQuestionAnswersDismissedAtOnce)
{
    UixPlatformDialogs dialogs([] { return std::shared_ptr<UIX>(); }, [] { return DialogTexts{}; });
    const DialogChoice choice = TestSupport::runTask(
        dialogs.showQuitDialog(LangKey::signout, LangKey::confirm_exist, LangKey::cancel, LangKey::quit));
    EXPECT_EQ(choice, DialogChoice::Dismissed);
}
