/*
 * Checks how a UIX puts toasts and dialogs on the window its getter returns: how long a toast
 * stays, which requests are dropped, where it sits, and how a dialog is closed, awaited and
 * deleted. Toast times run on a virtual clock that the tests advance, while queued work such as a
 * waiting coroutine's resumption needs drainEvents() or settle(). Dialogs are deleted by the UIX
 * or with their window, so tests that look at one after its end hold it in a QPointer.
 */
#include "core/lang_key.h"
#include "platform/screen_adapter2.h"
#include "support/test_support.h"
#include "support/virtual_timer_service.h"
#include "ui/dialogs/dialog_overlay.h"
#include "ui/toast_view.h"
#include "ui/uix.h"

#include <QSignalSpy>
#include <QTest>
#include <QtMath>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using TestSupport::drainEvents;
using TestSupport::settle;

namespace {

// Shared by the toast and the dialog tests under two names. The UIX has no language service, so
// texts looked up by key come out as the key's name.
struct UixFixture : testing::Test {
    VirtualTimerService clock;
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    std::unique_ptr<UIX> uix;

    void SetUp() override
    {
        clock.install();
        window->resize(500, 700);
        window->show();
        // Asks for the window at each call; a test that deletes the window midway leaves the UIX
        // with a getter that returns null.
        uix = std::make_unique<UIX>([this] { return window.get(); }, nullptr);
    }
    // The UIX goes while its window still exists. A window already reset by the test does no harm
    // here, and draining afterwards keeps leftover events out of the next test.
    void TearDown() override
    {
        uix.reset();
        window.reset();
        drainEvents();
    }

    // The toast's message while one shows; empty otherwise.
    QString shown() const
    {
        ToastView *toast = uix->shownToast();
        return toast ? toast->message() : QString();
    }
};

using ToastTest = UixFixture;

// An empty request must not hide the toast, move it or extend its time. The last empty one is
// centred, yet the toast stays at the bottom, and it ends at 1500 + 500 = 2000 ms, counted from
// "saved".
TEST_F(ToastTest, anEmptyMessageShowsNothingAndLeavesTheShownToastAlone)
{
    uix->showToast({});
    uix->showCenterToast({});
    EXPECT_EQ(uix->shownToast(), nullptr);

    uix->showToast(QStringLiteral("saved"));
    clock.advance(1500);
    uix->showToast({});
    uix->showCenterToast({});
    EXPECT_EQ(shown(), QStringLiteral("saved"));
    EXPECT_EQ(uix->shownToast()->position(), ToastView::Position::bottom);
    // Its display time ran on from the first call.
    clock.advance(500);
    EXPECT_EQ(uix->shownToast(), nullptr);
}

TEST_F(ToastTest, aNewToastReplacesTheShownOneAndStaysTwoSecondsAfterTheLatest)
{
    uix->showToast(QStringLiteral("one"));
    clock.advance(1000);
    uix->showToast(QStringLiteral("two"));
    clock.advance(1000);
    uix->showToast(QStringLiteral("three"));

    EXPECT_EQ(shown(), QStringLiteral("three"));
    // Three requests leave one view in the window, so replaced toasts don't pile up beneath the
    // latest.
    EXPECT_EQ(window->findChildren<ToastView *>().size(), 1);
    // "three" came at 2000 ms and lasts until 4000. The time of "two" would have been up at 3000,
    // so a timer left running from it would hide "three" too early.
    clock.advance(1999);
    EXPECT_EQ(shown(), QStringLiteral("three"));
    clock.advance(1);
    EXPECT_EQ(uix->shownToast(), nullptr);
}

TEST_F(ToastTest, centredToastsLessThan300msApartShowOnlyTheFirst)
{
    // `afterMs` counts from the request before, not from the start of the row. In "a dropped
    // request restarts the wait", "c" comes 400 ms after "a" but only 200 after the dropped "b",
    // and is dropped too. In the row with the empty request, "c" comes 350 ms after "a", the last
    // that counted, and is shown.
    struct Request {
        qint64 afterMs;
        bool centred;
        const char *message;
    };
    struct Case {
        const char *name;
        std::vector<Request> requests;
        const char *shown;
    };
    const Case cases[] = {
        {"second 100 ms later is dropped", {{0, true, "a"}, {100, true, "b"}}, "a"},
        {"300 ms later is shown", {{0, true, "a"}, {300, true, "b"}}, "b"},
        {"a bottom toast between does not count", {{0, true, "a"}, {50, false, "t"}, {50, true, "b"}}, "t"},
        {"a dropped request restarts the wait", {{0, true, "a"}, {200, true, "b"}, {200, true, "c"}}, "a"},
        {"an empty request does not count", {{0, true, "a"}, {200, true, ""}, {150, true, "c"}}, "c"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Long enough for the last row's toast to end and its wait to run out, so each row starts
        // afresh.
        clock.advance(5000);
        for (const Request &request : c.requests) {
            clock.advance(request.afterMs);
            if (request.centred)
                uix->showCenterToast(QString::fromUtf8(request.message));
            else
                uix->showToast(QString::fromUtf8(request.message));
        }
        EXPECT_EQ(shown(), QString::fromUtf8(c.shown));
    }
}

// Each dropped request starts the 300 ms anew, so a steady series of one every 200 ms never lets a
// second toast through.
TEST_F(ToastTest, centredToastsEvery200msShowOnlyTheFirstHoweverLongTheSeries)
{
    for (int i = 0; i < 25; ++i) {
        uix->showCenterToast(QStringLiteral("request %1").arg(i));
        // Request 10 comes at 10 x 200 = 2000 ms, just when the first toast's two seconds are up;
        // from there on nothing shows.
        if (i < 10)
            EXPECT_EQ(shown(), QStringLiteral("request 0")) << i;
        else
            EXPECT_EQ(uix->shownToast(), nullptr) << i;
        clock.advance(200);
    }
}

TEST_F(ToastTest, toastsTakeTheirSizeAndPlaceFromDesignUnits)
{
    uix->showToast(QStringLiteral("bottom"));
    // Used through the whole test: later requests change this same view, as each comes before its
    // two seconds are over.
    ToastView *toast = uix->shownToast();
    ASSERT_NE(toast, nullptr);
    EXPECT_EQ(toast->fontPixelSize(), qRound(sd(16)));
    // QRect's bottom() is the last row inside the rectangle, one less than the edge, hence the +
    // 1.
    EXPECT_EQ(toast->geometry().bottom() + 1, window->height() - qRound(sd(50)));
    EXPECT_NEAR(toast->geometry().center().x(), window->rect().center().x(), 1);

    // The steps of 400 ms are longer than the 300 ms in which a second centred toast is dropped,
    // and shorter than the two seconds after which the view would be gone.
    clock.advance(400);
    uix->showCenterToast(QStringLiteral("small"), 12);
    EXPECT_EQ(toast->fontPixelSize(), qRound(sd(12)));
    EXPECT_EQ(toast->position(), ToastView::Position::centre);
    EXPECT_NEAR(toast->geometry().center().y(), window->rect().center().y(), 1);

    // A long message wraps inside the 360-unit box.
    clock.advance(400);
    // One word without a space, so it has to break between letters. Giving no size also shows that
    // the 12 of the toast before doesn't stick.
    uix->showCenterToast(QString(200, QLatin1Char('x')));
    EXPECT_EQ(toast->fontPixelSize(), qRound(sd(16)));
    EXPECT_LE(toast->width(), qCeil(sd(360)));
    EXPECT_GT(toast->height(), 3 * toast->fontPixelSize());

    // The language forms: the key's text (its name without a language service) at size 16.
    clock.advance(400);
    uix->showCenterToastLang(LangKey::net_error_try2);
    EXPECT_EQ(shown(), langKeyName(LangKey::net_error_try2));
    uix->showToastLangFormat(LangKey::net_error_try4);
    EXPECT_EQ(shown(), langKeyName(LangKey::net_error_try4));
    EXPECT_EQ(toast->position(), ToastView::Position::bottom);
}

// A message a little too long for one line of the 360-unit box shares its two lines evenly
// instead of leaving its last character alone on the second; the box holds the lines it draws.
TEST_F(ToastTest, aMessageTooLongForOneLine_sharesItsLinesEvenly)
{
    const QString messages[] = {
        QStringLiteral("无法显示扩图画面，请放大窗口或重新选择图片"),
        QStringLiteral("無法顯示擴圖畫面，請放大視窗或重新選擇圖片"),
        QStringLiteral("The picture cannot be laid out for expanding. Enlarge the window or select the picture again."),
    };
    for (const bool centred : {false, true}) {
        for (const QString &message : messages) {
            SCOPED_TRACE(message.toStdString() + (centred ? " centred" : " at the bottom"));
            clock.advance(400);
            if (centred)
                uix->showCenterToast(message);
            else
                uix->showToast(message);
            ToastView *toast = uix->shownToast();
            ASSERT_NE(toast, nullptr);
            const QStringList lines = toast->lines();
            ASSERT_GE(lines.size(), 2);
            // Joined, the lines give back the whole message, spaces at the breaks included. That
            // is why they are trimmed before their widths are compared.
            EXPECT_EQ(lines.join(QString()), message);
            const QFontMetricsF shown(toast->textFont());
            double longest = 0, shortest = 1e9;
            for (const QString &line : lines) {
                longest = std::max(longest, shown.horizontalAdvance(line.trimmed()));
                shortest = std::min(shortest, shown.horizontalAdvance(line.trimmed()));
            }
            // A 21-character message broken into 20 and 1 would leave a shortest line of about a
            // twentieth of the longest and fail; 11 and 10 pass.
            EXPECT_GE(shortest, longest / 2) << lines.join(QStringLiteral(" | ")).toStdString();
            EXPECT_LE(toast->width(), qCeil(sd(360)));
            EXPECT_GE(toast->height(), lines.size() * toast->fontPixelSize());
        }
    }
}

TEST_F(ToastTest, theToastLetsPressesThroughAndStaysAboveALaterDialog)
{
    uix->showToast(QStringLiteral("over"));
    DialogOverlay *dialog = uix->showDialog(new QWidget);
    ToastView *toast = uix->shownToast();
    ASSERT_NE(toast, nullptr);
    EXPECT_TRUE(toast->testAttribute(Qt::WA_TransparentForMouseEvents));
    const QObjectList children = window->children();
    // Sibling widgets are painted in the order of children(), later ones on top. The dialog was
    // added after the toast, so the toast must have been raised again to come behind it in this
    // list.
    EXPECT_GT(children.indexOf(toast), children.indexOf(dialog));
}

using DialogTest = UixFixture;

TEST_F(DialogTest, aDialogIsAwaitedWhileTheWindowGoesOnHandlingEvents)
{
    auto *view = new QWidget;
    view->setMinimumSize(200, 120);
    DialogOverlay *dialog = uix->showDialog(view);
    ASSERT_NE(dialog, nullptr);
    QSignalSpy closedSignal(dialog, &DialogOverlay::closed);
    bool resumed = false;
    // The captures live in the lambda object and not in the coroutine, so the lambda is kept in a
    // named variable that lasts until the coroutine has finished.
    auto waiter = [&]() -> QCoro::Task<> {
        co_await dialog->untilClosed();
        resumed = true;
    };
    auto waiting = waiter();

    // showDialog returned at once; the window's queued work, timers and input keep running.
    int handled = 0;
    QMetaObject::invokeMethod(window.get(), [&] { ++handled; }, Qt::QueuedConnection);
    uix->showToast(QStringLiteral("meanwhile"));
    drainEvents();
    clock.advance(2000);
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(uix->shownToast(), nullptr);
    EXPECT_FALSE(resumed);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(view->geometry().center(), window->rect().center());

    // The view is 200 x 120 in the middle of a 500 x 700 window, so (3, 3) hits the mask well
    // outside it.
    QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_EQ(closedSignal.count(), 1);
    // The waiter resumes on a later turn of the loop, not inside the click.
    EXPECT_FALSE(resumed);
    drainEvents();
    EXPECT_TRUE(resumed);
    EXPECT_TRUE(uix->openDialogs().isEmpty());
}

TEST_F(DialogTest, theMaskClosesTheDialogOnlyWhenAllowedAndNeverThroughTheView)
{
    // Key_unknown marks a row that uses the mouse. Escape follows `clickDismiss` as the mask does,
    // so a dialog that refuses the one refuses the other.
    struct Case {
        const char *name;
        bool clickDismiss;
        bool onView;
        Qt::Key key;
        bool closes;
    };
    const Case cases[] = {
        {"tap on the mask", true, false, Qt::Key_unknown, true},
        {"tap on the view", true, true, Qt::Key_unknown, false},
        {"tap on a mask that does not dismiss", false, false, Qt::Key_unknown, false},
        {"escape", true, false, Qt::Key_Escape, true},
        {"escape when the mask does not dismiss", false, false, Qt::Key_Escape, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto *view = new QWidget;
        view->setMinimumSize(200, 120);
        QPointer<DialogOverlay> dialog = uix->showDialog(view, c.clickDismiss);
        if (c.key != Qt::Key_unknown)
            QTest::keyClick(dialog, c.key);
        else
            QTest::mouseClick(dialog, Qt::LeftButton, {}, c.onView ? view->geometry().center() : QPoint(3, 3));
        // Read straight after the input, while the object still exists even if it has closed; it
        // is deleted only on a later turn of the loop.
        EXPECT_EQ(dialog->isClosed(), c.closes);
        // Closes the dialog in the rows where the input left it open, so the next row starts with
        // none.
        TestSupport::runTask(uix->closeDialog());
        settle();
        EXPECT_TRUE(dialog.isNull());
    }
}

TEST_F(DialogTest, closeDialogClosesTheLatestAndATagClosesItsOwn)
{
    QPointer<DialogOverlay> tagged = uix->showTagDialog(new QWidget);
    QPointer<DialogOverlay> first = uix->showDialog(new QWidget, true, QColor(0x20, 0x40, 0x60, 0x30));
    QPointer<DialogOverlay> latest = uix->showDialog(new QWidget);
    EXPECT_EQ(tagged->tag(), QStringLiteral("chineseTextDialog"));
    EXPECT_TRUE(tagged->options().clickDismiss);
    EXPECT_EQ(tagged->options().maskColor, QColor::fromRgba(0x80000000));
    EXPECT_EQ(first->options().maskColor, QColor(0x20, 0x40, 0x60, 0x30));
    // The list runs from the oldest to the latest, and closeDialog() without a tag takes from its
    // end.
    EXPECT_EQ(uix->openDialogs(), (QList<DialogOverlay *>{tagged, first, latest}));

    TestSupport::runTask(uix->closeDialog());
    EXPECT_EQ(uix->openDialogs(), (QList<DialogOverlay *>{tagged, first}));

    // The tagged dialog lies below `first`, so this shows that the tag decides and not the order.
    // An unknown tag, tried next, closes nothing, not even the latest.
    TestSupport::runTask(uix->closeDialog(QString::fromLatin1(UIX::chineseTextDialogTag)));
    EXPECT_EQ(uix->openDialogs(), QList<DialogOverlay *>{first});
    TestSupport::runTask(uix->closeDialog(QStringLiteral("no such tag")));
    EXPECT_EQ(uix->openDialogs(), QList<DialogOverlay *>{first});

    // A dialog closed by its mask is not closed again: closeDialog goes to the one below it.
    QPointer<DialogOverlay> again = uix->showDialog(new QWidget);
    QTest::mouseClick(again, Qt::LeftButton, {}, QPoint(3, 3));
    TestSupport::runTask(uix->closeDialog());
    EXPECT_TRUE(uix->openDialogs().isEmpty());
    // With nothing open the task still has to finish.
    TestSupport::runTask(uix->closeDialog());
    settle();
    // Being off the list isn't enough: each dialog, however it was closed, must also have been
    // deleted.
    EXPECT_TRUE(tagged.isNull() && first.isNull() && latest.isNull() && again.isNull());
}

TEST_F(DialogTest, aWaiterLearnsOfADialogWhoseWindowWentAway)
{
    DialogOverlay *dialog = uix->showDialog(new QWidget);
    bool resumed = false;
    auto waiter = [&]() -> QCoro::Task<> {
        co_await dialog->untilClosed();
        resumed = true;
    };
    auto waiting = waiter();
    // Deletes the dialog along with its window, without any closeDialog(). The waiter must be
    // resumed even so, or it would wait for ever, and the UIX must drop the entry from its list;
    // `dialog` may not be used from here on.
    window.reset();
    drainEvents();
    EXPECT_TRUE(resumed);
    EXPECT_TRUE(uix->openDialogs().isEmpty());
}

TEST_F(DialogTest, theDialogFollowsItsWindowsSize)
{
    auto *view = new QWidget;
    view->setMinimumSize(200, 120);
    DialogOverlay *dialog = uix->showDialog(view);
    window->resize(800, 400);
    drainEvents();
    EXPECT_EQ(dialog->geometry(), window->rect());
    EXPECT_EQ(view->geometry().center(), window->rect().center());
}

// showDialog() takes over the view even when it can't show it: the view is already deleted when
// the call returns null, so a caller has nothing to free and must not touch it again.
TEST(UixWithoutWindow, toastsAndDialogsAreDroppedWithoutAWindow)
{
    UIX uix([] { return nullptr; }, nullptr);
    uix.showToast(QStringLiteral("lost"));
    EXPECT_EQ(uix.shownToast(), nullptr);
    QPointer<QWidget> view = new QWidget;
    EXPECT_EQ(uix.showDialog(view), nullptr);
    EXPECT_TRUE(view.isNull());
}

} // namespace
