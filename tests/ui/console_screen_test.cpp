/*
 * Drives the log console through its public surface: tests write lines with LogX, open the console
 * over a window, press its buttons by object name and read back what it shows. Lines travel from
 * LogX into the one shared ConsoleStorage and from there to the screen, which also follows changes
 * while it is open. Storage keeps lines only while logging is enabled, so the fixture enables it
 * first and restores a clean, disabled store afterwards. Timed behaviour such as the long press
 * runs on a virtual clock.
 */
#include "core/console_storage.h"
#include "core/log_x.h"
#include "core/redactor.h"
#include "support/test_support.h"
#include "support/virtual_timer_service.h"
#include "ui/console_screen.h"
#include "ui/dialogs/dialog_overlay.h"
#include "ui/toast_view.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QListView>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using TestSupport::drainEvents;
using TestSupport::settle;

namespace {

struct ConsoleFixture : testing::Test {
    VirtualTimerService clock;
    // Shared by the whole process, so it is cleared at both ends of a test; leftover lines would
    // upset the entry counts.
    ConsoleStorage &storage = ConsoleStorage::shared();
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();

    void SetUp() override
    {
        clock.install();
        Console::logEnabled(true);
        storage.clear();
        window->resize(480, 640);
        window->show();
    }
    void TearDown() override
    {
        // The window goes first and takes an open console with it, so no screen is left watching
        // when the storage is cleared.
        window.reset();
        storage.clear();
        Console::logEnabled(false);
        drainEvents();
    }

    ConsoleScreen *open()
    {
        ConsoleScreen *screen = Console::showConsoleLog(window.get());
        drainEvents();
        return screen;
    }

    static void press(ConsoleScreen *screen, const char *button)
    {
        auto *control = screen->findChild<QAbstractButton *>(QString::fromLatin1(button));
        // A failed ASSERT returns from this helper only, and the calling test carries on. It also
        // requires the function to return void.
        ASSERT_NE(control, nullptr) << button;
        control->click();
    }
};

using ConsoleScreenTest = ConsoleFixture;

TEST_F(ConsoleScreenTest, showsARunsLogLinesNewestFirstWithTheirSecretsHidden)
{
    const QString token = QStringLiteral("tok-5c1f9e77d2a4b8e6");
    Redactor::addSecret(token);
    LogX::i(QStringLiteral("开始任务调度！"));
    LogX::d(QStringLiteral("POST /api/user/checkVersion token=") + token + QStringLiteral("&lang=zh_CN"));
    LogX::w(QStringLiteral("download https://cdn.example/") + token + QStringLiteral("/a.png slow"));
    // This password is never registered with the Redactor, unlike the token, so it has to be
    // hidden by the field it stands in.
    LogX::e(QStringLiteral("login failed {\"password\":\"hunter22\"}"), QStringLiteral("[Auth]"));

    ConsoleScreen *screen = open();
    ASSERT_NE(screen, nullptr);
    const QStringList entries = screen->shownEntries();
    ASSERT_EQ(entries.size(), 4);
    const QString time = QStringLiteral(R"(\d\d:\d\d:\d\d)");
    // The tag follows the level directly, with no space between it and the message.
    EXPECT_TRUE(QRegularExpression(time + QStringLiteral(R"( \| \[Error\]: \[Auth\]login failed)")).match(entries[0]).hasMatch())
        << entries[0].toStdString();
    EXPECT_TRUE(entries[1].contains(QStringLiteral(" | [Warn]: download https://cdn.example/")));
    EXPECT_TRUE(entries[2].contains(QStringLiteral(" | [Debug]: POST /api/user/checkVersion token=")));
    EXPECT_TRUE(QRegularExpression(time + QStringLiteral(R"( \| \[Info\]: 开始任务调度！$)")).match(entries[3]).hasMatch());
    for (const QString &entry : entries) {
        EXPECT_FALSE(entry.contains(token)) << entry.toStdString();
        EXPECT_FALSE(entry.contains(QStringLiteral("hunter22"))) << entry.toStdString();
    }
    // The Redactor's secrets outlive the test, so the token is taken out again.
    Redactor::forgetSecret(token);
}

TEST_F(ConsoleScreenTest, opensAsASheetBelowTheTopOfTheWindowAndClosesFromItsBar)
{
    LogX::i(QStringLiteral("one"));
    // The QPointer turns null when the screen is destroyed, which shows that closing deletes it
    // and does not merely hide it.
    QPointer<ConsoleScreen> screen = open();
    ASSERT_FALSE(screen.isNull());
    // In the 480 by 640 window this is 480 by 600, starting 40 down.
    EXPECT_EQ(screen->geometry(), QRect(0, 40, window->width(), window->height() - 40));
    press(screen, "close");
    settle();
    EXPECT_TRUE(screen.isNull());
    EXPECT_TRUE(window->findChildren<DialogOverlay *>().isEmpty());
}

TEST_F(ConsoleScreenTest, aToastShowingWhenTheConsoleOpensStaysAboveIt)
{
    auto *toast = new ToastView(window.get());
    toast->present(QStringLiteral("still readable"), ToastView::Position::centre, 16);
    ConsoleScreen *screen = open();
    const QObjectList layers = window->children();
    // Qt draws later children above earlier ones, so the toast needs the higher index. It is
    // compared with the screen's parent, since that is the window's direct child.
    EXPECT_GT(layers.indexOf(toast), layers.indexOf(screen->parentWidget()));
}

TEST_F(ConsoleScreenTest, aDisabledStoreKeepsNothingAndTheConsoleSaysSo)
{
    // Undoes the enabling done in SetUp before anything is logged.
    Console::logEnabled(false);
    LogX::e(QStringLiteral("dropped"));
    ConsoleScreen *screen = open();
    EXPECT_TRUE(storage.logs().isEmpty());
    EXPECT_TRUE(screen->showsEmptyNotice());
    EXPECT_TRUE(screen->shownEntries().isEmpty());
}

TEST_F(ConsoleScreenTest, clearEmptiesTheConsoleUntilTheNextEntry)
{
    LogX::i(QStringLiteral("one"));
    LogX::i(QStringLiteral("two"));
    ConsoleScreen *screen = open();
    EXPECT_EQ(screen->shownEntries().size(), 2);

    press(screen, "clear");
    EXPECT_TRUE(storage.logs().isEmpty());
    EXPECT_TRUE(screen->showsEmptyNotice());

    LogX::w(QStringLiteral("three"));
    // The open console must pick up the new line by itself; it is not reopened here.
    EXPECT_FALSE(screen->showsEmptyNotice());
    ASSERT_EQ(screen->shownEntries().size(), 1);
    EXPECT_TRUE(screen->shownEntries()[0].endsWith(QStringLiteral(" | [Warn]: three")));
}

TEST_F(ConsoleScreenTest, theTextSizeMovesInStepsOfTwoBetween4And30)
{
    LogX::i(QStringLiteral("measured"));
    ConsoleScreen *screen = open();
    EXPECT_EQ(screen->textSize(), 14);
    // The row height at 14 is the yardstick for the last size, 30. That is about 2.1 times the
    // text size, so a row more than 1.5 times as high proves the font changed.
    const int rowAt14 = screen->list()->sizeHintForRow(0);
    // Each row goes on from the size the one before left: 14 to 12, four presses to 4, one more
    // held at 4, up to 6, twelve presses to 30, and one more held at 30.
    const struct {
        const char *button;
        int presses;
        double size;
    } steps[] = {{"textDecrease", 1, 12}, {"textDecrease", 4, 4}, {"textDecrease", 1, 4},
                 {"textIncrease", 1, 6}, {"textIncrease", 12, 30}, {"textIncrease", 1, 30}};
    for (const auto &step : steps) {
        for (int i = 0; i < step.presses; ++i)
            press(screen, step.button);
        EXPECT_EQ(screen->textSize(), step.size) << step.button << " x" << step.presses;
    }
    // The entries are drawn at the chosen size.
    EXPECT_GT(screen->list()->sizeHintForRow(0), rowAt14 * 3 / 2);
    // Reopening starts again at 14.
    QTest::keyClick(screen->parentWidget(), Qt::Key_Escape);
    drainEvents();
    EXPECT_EQ(open()->textSize(), 14);
}

TEST_F(ConsoleScreenTest, aLongPressCopiesTheBareMessageAndSaysCopiedForFourSeconds)
{
    LogX::i(QStringLiteral("first entry"));
    LogX::e(QStringLiteral("second entry"), QStringLiteral("[Tag]"));
    ConsoleScreen *screen = open();
    QListView *list = screen->list();
    QGuiApplication::clipboard()->clear();

    // A short press copies nothing.
    const QPoint newest = list->visualRect(list->model()->index(1, 0)).center();
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, newest);
    clock.advance(300);
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, newest);
    // Time goes on after the early release, so a long-press timer that was not stopped would fire
    // here and copy.
    clock.advance(1000);
    EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty());
    EXPECT_TRUE(screen->notice().isEmpty());

    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, newest);
    clock.advance(ConsoleScreen::longPressMs);
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, newest);
    // The copy leaves out the time and level but keeps the tag.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("[Tag]second entry"));
    EXPECT_EQ(screen->notice(), QStringLiteral("Copied"));
    clock.advance(3999);
    EXPECT_EQ(screen->notice(), QStringLiteral("Copied"));
    clock.advance(1);
    EXPECT_TRUE(screen->notice().isEmpty());
}

TEST_F(ConsoleScreenTest, theListOpensOnTheNewestEntriesAndGlidesToEitherEnd)
{
    // Enough entries to overflow the sheet, so that there is a range to scroll.
    for (int i = 0; i < 200; ++i)
        LogX::d(QStringLiteral("entry %1").arg(i));
    ConsoleScreen *screen = open();
    QScrollBar *bar = screen->list()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());
    // The newest entry is the one at the bottom edge.
    const QModelIndex bottom = screen->list()->indexAt(QPoint(10, screen->list()->viewport()->height() - 2));
    EXPECT_EQ(bottom.row(), 199);

    // Entries that come while the newest are in view keep them in view.
    LogX::d(QStringLiteral("entry 200"));
    drainEvents();
    EXPECT_EQ(bar->value(), bar->maximum());

    press(screen, "scrollOldest");
    // The list glides rather than jumps, so the end position is waited for instead of checked at
    // once.
    EXPECT_TRUE(TestSupport::waitUntil([&] { return bar->value() == 0; }, 30000));
    press(screen, "scrollNewest");
    EXPECT_TRUE(TestSupport::waitUntil([&] { return bar->value() == bar->maximum(); }, 30000));
}

TEST_F(ConsoleScreenTest, aShortLogSitsAgainstTheBottomEdge)
{
    LogX::i(QStringLiteral("only entry"));
    ConsoleScreen *screen = open();
    QListView *list = screen->list();
    const QRect entry = list->visualRect(list->model()->index(0, 0));
    const QPoint inWindow = list->viewport()->mapTo(screen, entry.bottomLeft());
    // Both edges are mapped to the screen's coordinates. QRect::bottomLeft() names the last row
    // inside the entry, one less than the list's lower edge even when they touch, hence the
    // allowance of 2.
    EXPECT_GE(inWindow.y(), list->mapTo(screen, QPoint(0, list->height())).y() - 2);
}

} // namespace
