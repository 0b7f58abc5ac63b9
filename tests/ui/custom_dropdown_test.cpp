#include "core/text_controller.h"
#include "platform/screen_adapter2.h"
#include "support/test_support.h"
#include "support/virtual_timer_service.h"
#include "ui/controls/custom_dropdown.h"
#include "ui/controls/dropdown_btn.h"
#include "ui/controls/dropdown_overlay.h"
#include "ui/controls/valid_hit.h"
#include "ui_test_support.h"

#include <QApplication>
#include <QCursor>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QKeyEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using TestSupport::settle;
using TestSupport::waitUntil;

namespace {

TEST(DropdownRules, theOpenedListShowsTheEntriesAndHighlightsTheChoice)
{
    struct Case {
        QStringList items;
        QString chosen;
        bool excludeSelected;
        QStringList shown;
        int highlighted;
    };
    const QStringList abc{"A", "B", "C"};
    const Case cases[] = {
        {abc, "B", true, {"A", "C"}, -1},
        {abc, "B", false, abc, 1},
        {{"A"}, "A", true, {"A"}, 0},
        {abc, "", true, abc, -1},
        {{"A", "B", "B"}, "B", true, {"A"}, -1},
        {{}, "B", true, {}, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.items.join(',') + " / " + c.chosen).toStdString());
        const QStringList shown = CustomDropdown::shownItems(c.items, c.chosen, c.excludeSelected);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(CustomDropdown::highlightedRow(c.items, shown, c.chosen, c.excludeSelected), c.highlighted);
    }
}

TEST(DropdownRules, theListHeightAndItsOpeningSide)
{
    // At a design scale of 1 the list's lengths are the design's own.
    UiTestSupport::ScaleScope scale(1.0);
    struct HeightCase {
        int rows;
        int height;
    };
    for (const HeightCase &c : {HeightCase{0, 12}, HeightCase{1, 40}, HeightCase{4, 160}, HeightCase{5, 225},
                                HeightCase{30, 225}}) {
        EXPECT_EQ(CustomDropdown::listHeight(c.rows), c.height) << c.rows << " rows";
    }
    struct SideCase {
        int windowHeight;
        int top;
        int list;
        bool below;
    };
    for (const SideCase &c : {SideCase{700, 100, 225, true}, SideCase{700, 475, 225, true},
                              SideCase{700, 476, 225, false}, SideCase{700, 690, 12, false}}) {
        EXPECT_EQ(DropdownOverlay::fitsBelow(c.windowHeight, c.top, c.list), c.below)
            << c.windowHeight << " " << c.top << " " << c.list;
    }
}

// The rows drawn in the highlight colour (the choice's, the hover's), read from the window's pixels
// at each row's left end.
QList<int> rowsDrawnHighlighted(QWidget *window, DropdownOverlay *overlay)
{
    const QImage shot = window->grab().toImage();
    QListWidget *list = overlay->list();
    QList<int> rows;
    for (int row = 0; row < list->count(); ++row) {
        const QRect rect = list->visualItemRect(list->item(row));
        const QPoint probe = list->viewport()->mapTo(window, QPoint(rect.left() + 3, rect.center().y()));
        if (!shot.rect().contains(probe) || !overlay->list()->parentWidget()->geometry().contains(probe))
            continue;
        if (shot.pixelColor(probe).rgb() == QColor::fromRgba(DropdownOverlay::highlightColour).rgb())
            rows.append(row);
    }
    return rows;
}

struct DropdownFixture : testing::Test {
    // The field's and the list's lengths are design units: at 1 the cases' pixels are the design's.
    UiTestSupport::ScaleScope scale{1.0};
    VirtualTimerService clock;
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    TextController controller;
    QStringList changes;

    void SetUp() override
    {
        clock.install();
        // The tap guard is one value per process: an earlier test's tap must not block this one's.
        ValidHit::resetForTests();
        window->resize(500, 700);
        window->show();
        // Off every list, unless a test puts it somewhere.
        QCursor::setPos(window->mapToGlobal(QPoint(480, 690)));
    }
    void TearDown() override
    {
        window.reset();
        settle();
    }

    CustomDropdown *make(QStringList items, QPoint at, bool excludeSelected = true)
    {
        CustomDropdownOptions options;
        options.items = std::move(items);
        options.controller = &controller;
        options.excludeSelected = excludeSelected;
        options.borderRadius = 8;
        options.onChanged = [this](const QString &text) { changes.append(text); };
        auto *dropdown = new CustomDropdown(options, window.get());
        dropdown->setGeometry(QRect(at, QSize(240, 44)));
        dropdown->show();
        return dropdown;
    }

    // Opens the list by a tap on the field and lets it grow open.
    DropdownOverlay *open(CustomDropdown *dropdown)
    {
        clock.advance(1000);
        QTest::mouseClick(dropdown, Qt::LeftButton);
        DropdownOverlay *overlay = dropdown->overlay();
        if (overlay)
            waitUntil([overlay] { return overlay->openness() >= 1.0; });
        settle();
        return overlay;
    }
};

TEST_F(DropdownFixture, aFieldNearTheWindowBottomMovesItsListAboveAfterTheFirstFrame)
{
    struct Case {
        int fieldTop;
        int items;
        bool below;
        QRect box;
    };
    const Case cases[] = {
        // The list covers the field and extends downward, as wide as the field.
        {100, 3, true, QRect(40, 100, 240, 120)},
        {100, 8, true, QRect(40, 100, 240, 225)},
        // 700 - 600 < 225: above, its bottom 48 below the field's top.
        {600, 8, false, QRect(40, 648 - 225, 240, 225)},
        {600, 2, true, QRect(40, 600, 240, 80)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.fieldTop << " " << c.items);
        QStringList items;
        for (int i = 0; i < c.items; ++i)
            items.append(QStringLiteral("entry %1").arg(i));
        std::unique_ptr<CustomDropdown> dropdown(make(items, QPoint(40, c.fieldTop)));
        DropdownOverlay *overlay = open(dropdown.get());
        ASSERT_NE(overlay, nullptr);
        EXPECT_EQ(overlay->geometry(), window->rect()) << "the floating layer spans the window";
        EXPECT_EQ(overlay->isBelow(), c.below);
        EXPECT_EQ(overlay->listBoxRect(), c.box);
        EXPECT_EQ(overlay->list()->verticalScrollBar()->maximum() > 0, c.items > 4) << "a long list scrolls";
    }
    EXPECT_TRUE(window->findChildren<DropdownOverlay *>().isEmpty()) << "a field removed while open leaves nothing";
}

TEST_F(DropdownFixture, choosingAnEntrySetsTheControllerAndReportsOnlyAChange)
{
    controller.setText(QStringLiteral("B"));
    CustomDropdown *dropdown = make({"A", "B", "C"}, QPoint(40, 100), false);
    DropdownOverlay *overlay = open(dropdown);
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->items(), (QStringList{"A", "B", "C"}));
    EXPECT_EQ(overlay->highlightedRow(), 1);
    EXPECT_EQ(rowsDrawnHighlighted(window.get(), overlay), QList<int>{1});

    // The choice already made: the list closes and nothing is reported.
    overlay->chooseRow(1);
    EXPECT_FALSE(overlay->isOpen());
    EXPECT_TRUE(waitUntil([dropdown] { return dropdown->overlay() == nullptr; }));
    EXPECT_TRUE(changes.isEmpty());

    // The first choice after creation is reported: the text at creation counts as seen.
    overlay = open(dropdown);
    clock.advance(1000);
    QListWidget *list = overlay->list();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
    EXPECT_EQ(controller.text(), QStringLiteral("A"));
    EXPECT_EQ(changes, QStringList{"A"});
    EXPECT_TRUE(waitUntil([dropdown] { return dropdown->overlay() == nullptr; }));

    // Set from code: reported when it changes to something not empty.
    controller.setText(QStringLiteral("C"));
    controller.setText(QString());
    controller.setText(QStringLiteral("B"));
    EXPECT_EQ(changes, (QStringList{"A", "C", "B"}));
}

TEST_F(DropdownFixture, aTapOutsideTheListClosesItWithoutAChoice)
{
    controller.setText(QStringLiteral("B"));
    CustomDropdown *dropdown = make({"A", "B", "C"}, QPoint(40, 100));
    DropdownOverlay *overlay = open(dropdown);
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->items(), (QStringList{"A", "C"}));
    QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(450, 650));
    EXPECT_FALSE(overlay->isOpen());
    EXPECT_TRUE(waitUntil([dropdown] { return dropdown->overlay() == nullptr; }));
    EXPECT_EQ(controller.text(), QStringLiteral("B"));
    EXPECT_TRUE(changes.isEmpty());
}

// The list slides open under a pointer that stands still, which sends no event: at every frame the
// row in the hover colour is the one under the pointer (or none while the pointer is above the
// growing box), and after the slide too; then it follows the pointer as it moves.
TEST_F(DropdownFixture, aListOpeningUnderAStillPointerHoversTheRowUnderIt)
{
    QStringList models;
    for (int i = 1; i <= 8; ++i)
        models.append(QStringLiteral("model_%1").arg(i));
    CustomDropdown *dropdown = make(models, QPoint(40, 100));
    // On the field, where the list's second row comes to lie (the list covers the field, its rows
    // 40 high).
    const QPoint pointer(120, 150);
    QCursor::setPos(window->mapToGlobal(pointer));
    settle();

    clock.advance(1000);
    dropdown->showOverlay();
    DropdownOverlay *overlay = dropdown->overlay();
    ASSERT_NE(overlay, nullptr);
    QListWidget *list = overlay->list();
    int framesUnderThePointer = 0;
    while (overlay->openness() < 1.0) {
        const QRect box = list->parentWidget()->geometry();
        int under = -1;
        for (int row = 0; row < list->count() && box.contains(pointer); ++row) {
            const QRect rect = list->visualItemRect(list->item(row));
            if (QRect(list->viewport()->mapTo(window.get(), rect.topLeft()), rect.size()).contains(pointer))
                under = row;
        }
        EXPECT_EQ(overlay->hoveredRow(), under) << "at openness " << overlay->openness();
        if (under >= 0)
            ++framesUnderThePointer;
        QTest::qWait(4);
    }
    EXPECT_GT(framesUnderThePointer, 0) << "some frames of the slide put a row under the pointer";
    settle();
    EXPECT_EQ(overlay->hoveredRow(), 1);
    EXPECT_EQ(rowsDrawnHighlighted(window.get(), overlay), QList<int>{1});

    const QRect fifth = list->visualItemRect(list->item(4));
    QTest::mouseMove(list->viewport(), fifth.center());
    EXPECT_EQ(overlay->hoveredRow(), 4);
    EXPECT_EQ(rowsDrawnHighlighted(window.get(), overlay), QList<int>{4});
    QTest::mouseMove(window.get(), QPoint(450, 650));
    EXPECT_EQ(overlay->hoveredRow(), -1) << "off the list, no row";
    EXPECT_TRUE(rowsDrawnHighlighted(window.get(), overlay).isEmpty());
}

TEST_F(DropdownFixture, theButtonsArrowTurnsUpWhileItsMenuIsOpen)
{
    QStringList chosen;
    QStringList items;
    for (int i = 0; i < 12; ++i)
        items.append(QStringLiteral("model %1").arg(i));
    auto *button = new DropdownBtn(items, 340, 44, 250, [&chosen](const QString &text) { chosen.append(text); },
                                   QStringLiteral("model 0"), window.get());
    button->move(20, 20);
    button->show();
    EXPECT_TRUE(button->arrowDown());

    clock.advance(1000);
    QTest::mouseClick(button, Qt::LeftButton);
    DropdownOverlay *menu = button->menu();
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(button->arrowDown());
    waitUntil([menu] { return menu->openness() >= 1.0; });
    settle();
    // Below the button, not over it; taller than 250 it scrolls.
    EXPECT_EQ(menu->listBoxRect(), QRect(20, 20 + qRound(sd(44)), qRound(sd(340)), qRound(sd(250))));
    EXPECT_GT(menu->list()->verticalScrollBar()->maximum(), 0);

    // Closed without a choice: the arrow turns down and nothing is reported.
    menu->close();
    EXPECT_TRUE(waitUntil([button] { return button->menu() == nullptr; }));
    EXPECT_TRUE(button->arrowDown());
    EXPECT_TRUE(chosen.isEmpty());

    button->openMenu();
    button->menu()->chooseRow(3);
    EXPECT_EQ(chosen, QStringList{"model 3"});
    EXPECT_EQ(button->value(), QStringLiteral("model 0")) << "the caller owns the value";
    EXPECT_TRUE(waitUntil([button] { return button->arrowDown(); }));
}

} // namespace

// A menu whose rows all fit the height it was given never scrolls, at whatever scale its rows and
// its cap round to whole pixels.
TEST_F(DropdownFixture, aMenuCappedAtItsOwnRows_showsThemAllWithoutScrolling_atEveryScale)
{
    for (const double factor : {0.79, 0.84, 0.9, 1.0, 1.04, 1.09, 1.24, 1.5}) {
        for (const int rows : {2, 8}) {
            SCOPED_TRACE(testing::Message() << factor << " x" << rows);
            UiTestSupport::ScaleScope scale(factor);
            QStringList items;
            for (int i = 0; i < rows; ++i)
                items.append(QStringLiteral("%1x").arg(2 << i));
            auto button = std::make_unique<DropdownBtn>(items, 300, 36, rows * DropdownBtn::entryHeight,
                                                        [](const QString &) {}, items.first(), window.get());
            button->show();
            button->openMenu();
            DropdownOverlay *menu = button->menu();
            ASSERT_NE(menu, nullptr);
            waitUntil([menu] { return menu->openness() >= 1.0; });
            settle();
            EXPECT_EQ(menu->listBoxRect().height(), rows * qRound(sd(DropdownBtn::entryHeight)));
            EXPECT_EQ(menu->list()->verticalScrollBar()->maximum(), 0);
        }
    }
}

// Escape closes the open menu as a tap beside it does: nothing is chosen, and the keyboard goes back
// to where it was (here a text field, which must not take the Escape). The open list keeps its
// Escape from the window's hot keys; once it is closed, the next Escape is theirs.
TEST_F(DropdownFixture, escapeClosesTheOpenMenuWithoutAChoice_andGivesTheKeyboardBack)
{
    QStringList chosen;
    auto *field = new QLineEdit(window.get());
    field->setGeometry(20, 300, 200, 30);
    field->show();
    auto *button = new DropdownBtn({"text to picture", "repaint", "upscale"}, 300, 36, 8 * DropdownBtn::entryHeight,
                                   [&chosen](const QString &text) { chosen.append(text); }, QStringLiteral("repaint"),
                                   window.get());
    button->move(20, 20);
    button->show();
    QApplication::setActiveWindow(window.get());
    field->setFocus();
    ASSERT_TRUE(waitUntil([field] { return field->hasFocus(); }));

    clock.advance(1000);
    QTest::mouseClick(button, Qt::LeftButton);
    DropdownOverlay *menu = button->menu();
    ASSERT_NE(menu, nullptr);
    // What the window's hot keys ask before they act on a key: the open list keeps Escape, so the
    // window's own Escape (which closes a tool window) leaves this press alone.
    const auto escapeClaimed = [] {
        QKeyEvent query(QEvent::ShortcutOverride, Qt::Key_Escape, Qt::NoModifier);
        query.ignore();
        QCoreApplication::sendEvent(QApplication::focusWidget(), &query);
        return query.isAccepted();
    };
    EXPECT_TRUE(escapeClaimed());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(menu->isOpen());
    EXPECT_FALSE(escapeClaimed()) << "the next Escape is the window's";
    EXPECT_TRUE(waitUntil([button] { return button->menu() == nullptr; }));
    EXPECT_TRUE(button->arrowDown());
    EXPECT_TRUE(chosen.isEmpty());
    EXPECT_EQ(QApplication::focusWidget(), field);
}
