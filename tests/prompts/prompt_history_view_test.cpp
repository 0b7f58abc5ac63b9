// The history tab of the prompt words window, offscreen: its rows, the pager and its page input,
// the name boxes, batch mode and the search, on a prompt history file of the test.
#include "prompt_words_fixture.h"

#include "core/event_bus.h"
#include "core/global_events.h"
#include "core/i18n.h"
#include "platform/screen_adapter2.h"
#include "prompts/history_prompt_line.h"
#include "prompts/pager_ellipsis.h"
#include "prompts/pager_tile.h"
#include "prompts/prompt_history_bloc.h"
#include "prompts/prompt_history_container.h"
#include "prompts/prompt_history_item.h"
#include "prompts/prompt_history_tab.h"
#include "prompts/prompt_history_view.h"
#include "prompts/prompt_input_line.h"
#include "prompts/prompt_pill.h"
#include "prompts/prompt_top_tabs.h"
#include "prompts/prompt_word_edit_page.h"
#include "prompts/prompt_word_edit_view.h"
#include "prompts/table_pager_indicator.h"
#include "support/test_support.h"
#include "support/virtual_timer_service.h"
#include "support/whole_texts.h"
#include "ui/controls/image_checkbox.h"
#include "ui/controls/pill_button.h"
#include "ui/dialogs/common_center_dialog.h"
#include "ui/dialogs/dialog_overlay.h"
#include "ui/uix.h"

#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <algorithm>
#include <ctime>

using TestSupport::drainEvents;

namespace {

// Builds an entry with a single word. The time grows with n by one millisecond, so no two entries
// share a time and a test can tell by time which entry a row shows; without a key the word reads
// "word n".
HistoryListItem entry(int n, const QString &key = {})
{
    HistoryListItem item;
    item.time = QString::number(1700000000000LL + n);
    PromptWordListItem word;
    word.id = n;
    word.key = key.isEmpty() ? QStringLiteral("word %1").arg(n) : key;
    item.promptArr = {word};
    return item;
}

} // namespace

// Opens the prompt words page on the fixture's history and walks to the history tab. The accessors
// look their objects up again at each call, because the tab's container goes when another tab is
// chosen and a new one comes with the next visit.
class PromptHistoryViewTest : public PromptWordsTest {
protected:
    // Owned by the test. A test that opens several pages in turn resets it between rounds.
    std::unique_ptr<PromptWordEditPage> page;

    void TearDown() override
    {
        // The page goes first, while everything the base fixture set up is still there for it.
        page.reset();
        PromptWordsTest::TearDown();
    }

    // The window with `count` entries (entry `count` the newest), on its history tab.
    void openHistory(int count)
    {
        // Added oldest first, so entry `count` ends up on top of page one. A failed ASSERT in this
        // helper returns from the helper alone; the calling test runs on.
        for (int n = 1; n <= count; ++n)
            ASSERT_TRUE(history->addHistory(entry(n)));
        page = openPage(launch(false, 1));
        showHistoryTab();
    }
    void showHistoryTab()
    {
        // Tab 1 is the history and tab 0 the words. The tap goes to the middle of the tab's own
        // rectangle, as the tabs are one widget.
        PromptTopTabs *tabs = page->view()->topTabs();
        tap(tabs, tabs->tabRect(1).center());
        // The order of the conditions matters: bloc() is null until the tab has built its
        // container, and the view is asked for once the list has been loaded.
        ASSERT_TRUE(until([&] { return bloc() && bloc()->state().viewStat == ViewStat::INITED && view(); }));
        drainEvents();
    }
    // Null while the history tab is not built; bloc() and view() pass that null on, whereas
    // pager() needs an existing view.
    PromptHistoryContainer *container() const { return page->view()->historyTab()->findChild<PromptHistoryContainer *>(); }
    PromptHistoryBloc *bloc() const { return container() ? container()->bloc() : nullptr; }
    PromptHistoryView *view() const { return container() ? container()->view() : nullptr; }
    TablePagerIndicator *pager() const { return view()->pager(); }

    // The number labels in the order of the shown rows, so one comparison covers which rows are
    // there, their order and their numbering.
    QStringList numbers() const
    {
        QStringList out;
        for (PromptHistoryItem *row : view()->shownRows())
            out.append(row->numberLabel()->text());
        return out;
    }
    // Finds the number tile of a page counted from 1, while the tiles count from 0: page 3 is the
    // tile whose item holds 2. Null when that page has no tile at the moment, so a test can tap
    // just the pages the pager currently spells out.
    PagerTile *tileOfPage(int shown) const
    {
        for (PagerTile *tile : pager()->tiles()) {
            if (tile->item().type == PagerItemTypes::number && tile->item().page == shown - 1)
                return tile;
        }
        return nullptr;
    }
    // Asks the logic and the pager both, so a wait on it ends when the pager has caught up with
    // the state, not when the state alone has changed.
    bool onPage(int shown) const { return bloc()->state().historyPageIndex == shown - 1 && pager()->currentPage() == shown - 1; }
    // The dialog opened last, or null when none is open or its view is of another kind.
    CommonCenterDialog *dialog() const
    {
        return uix->openDialogs().isEmpty() ? nullptr : qobject_cast<CommonCenterDialog *>(uix->openDialogs().last()->view());
    }
    // Presses the right button of the open dialog and waits until no dialog is left, so it suits a
    // test with one dialog at a time. The final drain lets the work started by the answer run.
    void confirmDialog()
    {
        ASSERT_TRUE(until([&] { return dialog() != nullptr; }));
        tap(dialog()->rightButton());
        ASSERT_TRUE(until([&] { return uix->openDialogs().isEmpty(); }));
        drainEvents();
    }
    // Opens the page input of `ellipsis` with a click; whether it opened with the focus.
    bool openInput(PagerEllipsis *ellipsis)
    {
        tap(ellipsis);
        return until([&] { return ellipsis->isOpen() && ellipsis->input()->hasFocus(); });
    }
    // Commits the text in one input method event, so the field changes once, from its old text to
    // the full new one, and not once for each key.
    static void typeInto(QWidget *field, const QString &text)
    {
        QInputMethodEvent typed;
        typed.setCommitString(text);
        QCoreApplication::sendEvent(field, &typed);
    }
};

// Five rows fill a page, so 12 entries make three pages: 12 to 8, 7 to 3, and 2 to 1. The numbers
// count down from the total, the newest entry carrying the highest.
TEST_F(PromptHistoryViewTest, twelveEntries_showNumbersTwelveToEightOnPageOne_andTwoAndOneOnPageThree)
{
    openHistory(12);
    EXPECT_EQ(numbers(), (QStringList{"No.12", "No.11", "No.10", "No.9", "No.8"}));
    EXPECT_EQ(pager()->countLabel()->text(), QStringLiteral("共 12 条"));
    tap(tileOfPage(3));
    ASSERT_TRUE(until([&] { return onPage(3); }));
    EXPECT_EQ(numbers(), (QStringList{"No.2", "No.1"}));
    // The arrow back.
    tap(pager()->tiles().first());
    ASSERT_TRUE(until([&] { return onPage(2); }));
    EXPECT_EQ(numbers(), (QStringList{"No.7", "No.6", "No.5", "No.4", "No.3"}));
}

// With 11 entries page 3 holds a single row, the oldest entry. Deleting it leaves the page without
// rows, and the pager has to step back to page 2.
TEST_F(PromptHistoryViewTest, deletingTheLastRowOfAPage_throughItsDialog_showsThePageBefore)
{
    openHistory(11);
    tap(tileOfPage(3));
    ASSERT_TRUE(until([&] { return onPage(3); }));
    // The hover goes straight to the logic in place of a real pointer; the row shows its icons
    // once the state says it is hovered, hence the wait below.
    bloc()->add(HoverChangeEvent{0});
    PromptHistoryItem *row = view()->shownRows().at(0);
    ASSERT_TRUE(until([&] { return row->deleteIcon()->isVisible(); }));
    EXPECT_TRUE(row->addButton()->isVisible());
    tap(row->deleteIcon());
    confirmDialog();
    ASSERT_TRUE(until([&] { return onPage(2); }));
    // Ten entries are left: the oldest carries 1.
    EXPECT_EQ(numbers(), (QStringList{"No.5", "No.4", "No.3", "No.2", "No.1"}));
    // The numbers shift after a deletion, so the time tells which entry this is: entries 11 to 2
    // are left, page 2 starts with the sixth of them, and that is entry 6, now numbered 5.
    EXPECT_EQ(view()->shownRows().at(0)->item().time, entry(6).time);
    EXPECT_EQ(history->getList().size(), 10);
}

TEST_F(PromptHistoryViewTest, typing99WithEightPages_showsPageEightWhenTheInputIsLeft_butEnterKeepsThePage)
{
    // 40 entries at five a page make the eight pages that 99 is held against.
    openHistory(40);
    // Installed before the input opens, so the leave delay passes when the test advances the clock
    // and not by real time.
    VirtualTimerService clock;
    clock.install();
    PagerEllipsis *after = pager()->ellipsisAfter();
    ASSERT_TRUE(after->isVisible());
    ASSERT_TRUE(openInput(after));
    EXPECT_EQ(after->input()->text(), "4");
    // The typed 99 replaces the suggested 4 and stays in the field as typed, while the remembered
    // page is already held to the last one, 8.
    QTest::keyClicks(after->input(), QStringLiteral("99"));
    EXPECT_EQ(after->input()->text(), "99");
    EXPECT_EQ(after->remembered(), "8");
    // A press on an arrow keeps the input open; the arrow steps the typed number.
    QTest::mousePress(after->downArrow(), Qt::LeftButton);
    QTest::mouseRelease(after->downArrow(), Qt::LeftButton);
    EXPECT_EQ(after->input()->text(), "98");
    // Three times the delay passes and the input is still open, so the press on the arrow left no
    // leave pending.
    clock.advance(PagerEllipsis::leaveDelayMs * 3);
    EXPECT_TRUE(after->isOpen());
    // A press anywhere else leaves it, a moment later.
    tap(pager()->countLabel());
    EXPECT_TRUE(after->isOpen());
    // One delay after the press elsewhere the input closes and the remembered page is shown: 99
    // became 8, not an error and not page 1.
    clock.advance(PagerEllipsis::leaveDelayMs);
    ASSERT_TRUE(until([&] { return onPage(8) && !after->isOpen(); }));
    EXPECT_EQ(numbers(), (QStringList{"No.5", "No.4", "No.3", "No.2", "No.1"}));

    PagerEllipsis *before = pager()->ellipsisBefore();
    ASSERT_TRUE(before->isVisible());
    ASSERT_TRUE(openInput(before));
    EXPECT_EQ(before->input()->text(), "3");
    QTest::keyClicks(before->input(), QStringLiteral("99"));
    // Return closes the input by itself; the clock is not advanced here.
    QTest::keyClick(before->input(), Qt::Key_Return);
    drainEvents(20);
    EXPECT_FALSE(before->isOpen());
    EXPECT_TRUE(onPage(8));
    // The clock is a local of this test and ends before TearDown runs, so the page that may hold
    // its timers has to go first.
    page.reset();
}

// The page input opened on a full history (twenty pages), at display scales 1, 1.0227 and 1.5, in
// each language: every page number shows whole in it.
TEST_F(PromptHistoryViewTest, thePageInputShowsEveryPageNumberWhole)
{
    // Filled to the limit once, outside the rounds: the rounds change the scale and the language,
    // and each opens its page on the same entries.
    for (int n = 1; n <= PromptManager::limit; ++n)
        ASSERT_TRUE(history->addHistory(entry(n)));
    QStringList pages;
    // The limit divided by the page size gives the last page, so the list runs from "1" to "20"
    // and holds one-digit and two-digit numbers.
    for (int shown = 1; shown <= PromptManager::limit / PromptManager::pageSize; ++shown)
        pages.append(QString::number(shown));
    WholeTexts::acrossScalesAndLanguages(*texts, [&](double) {
        page = openPage(launch(false, 1));
        // Stops the round when the tab did not open; otherwise the next line would go through a
        // view that is not there.
        ASSERT_NO_FATAL_FAILURE(showHistoryTab());
        PagerEllipsis *after = pager()->ellipsisAfter();
        ASSERT_TRUE(after->isVisible());
        ASSERT_TRUE(openInput(after));
        // An empty answer means that none of the page numbers is cut in the field.
        EXPECT_EQ(WholeTexts::cut(*after->input(), pages), "");
        // Closed within the round, so no page lives through the next change of scale or language.
        page.reset();
        drainEvents();
    });
}

// The input opens with a page to suggest; what is typed replaces it, so a page whose number starts
// differently is reached without deleting first.
TEST_F(PromptHistoryViewTest, typingIntoTheOpenedPageInput_replacesTheSuggestedNumber)
{
    // The typed digit, how the input is left, and the page expected. If the digit were appended to
    // the suggested 4, a 6 would make 46 and leaving the input would end on page 8, not on page 6.
    struct Case {
        const char *typed;
        bool enter;
        int shownPage;
    };
    for (const Case c : {Case{"6", false, 6}, Case{"6", true, 6}, Case{"2", true, 2}}) {
        SCOPED_TRACE(std::string(c.typed) + (c.enter ? " and Enter" : " and a click elsewhere"));
        openHistory(40);
        VirtualTimerService clock;
        clock.install();
        PagerEllipsis *after = pager()->ellipsisAfter();
        ASSERT_TRUE(openInput(after));
        ASSERT_EQ(after->input()->text(), "4");
        QTest::keyClicks(after->input(), QString::fromLatin1(c.typed));
        EXPECT_EQ(after->input()->text(), QString::fromLatin1(c.typed));
        // 6 and 2 lie within the eight pages, so the remembered page equals the typed one.
        EXPECT_EQ(after->remembered(), QString::fromLatin1(c.typed));
        // Return takes effect at once, while the click elsewhere needs the leave delay to pass
        // first.
        if (c.enter) {
            QTest::keyClick(after->input(), Qt::Key_Return);
        } else {
            tap(pager()->countLabel());
            clock.advance(PagerEllipsis::leaveDelayMs);
        }
        EXPECT_TRUE(until([&] { return onPage(c.shownPage) && !after->isOpen(); }));
        page.reset();
        // Empties the history for the next case; openHistory adds its 40 entries to whatever is
        // there, and 80 entries would make 16 pages.
        history->batchDelete(history->getList());
    }
}

// A click on a control that takes the focus leaves the page input at once, without the leave
// timer: the number typed goes to its page all the same, also after the pointer crossed a row on
// its way there (which redraws the pager).
TEST_F(PromptHistoryViewTest, typing99ThenClickingTheSearchField_showsPageEight)
{
    struct Case {
        const char *name;
        bool crossRow;
    };
    for (const Case c : {Case{"straight there", false}, Case{"across a row", true}}) {
        SCOPED_TRACE(c.name);
        openHistory(40);
        VirtualTimerService clock;
        clock.install();
        PagerEllipsis *after = pager()->ellipsisAfter();
        ASSERT_TRUE(openInput(after));
        QTest::keyClicks(after->input(), QStringLiteral("99"));
        // The hover event stands for the pointer crossing the third row. The ellipsis taken before
        // it is used again afterwards, so the redraw has to keep the same object along with the
        // number typed into it.
        if (c.crossRow) {
            bloc()->add(HoverChangeEvent{2});
            ASSERT_TRUE(until([&] { return bloc()->state().hoverIndex == 2; }));
            drainEvents();
        }
        QLineEdit *search = page->view()->historyTab()->searchLine()->field();
        tap(search);
        ASSERT_TRUE(search->hasFocus());
        // Checked with no advance of the clock in between: the loss of focus alone closes the
        // input.
        EXPECT_FALSE(after->isOpen());
        EXPECT_TRUE(until([&] { return onPage(8); }));
        EXPECT_EQ(numbers(), (QStringList{"No.5", "No.4", "No.3", "No.2", "No.1"}));
        page.reset();
        history->batchDelete(history->getList());
    }
}

// The window as a small screen gives it, in English: the pager and the whole batch bar share the
// bottom line, each part whole, inside the panel and clear of the others, also on a middle page
// with the page input open (the widest line).
TEST_F(PromptHistoryViewTest, onASmallWindowInEnglish_theBottomLineHoldsThePagerAndTheWholeBatchBar)
{
    // Holds the interface factor for the length of the test. The member is initialised before the
    // constructor body runs, so it keeps the former factor, and the destructor puts that back even
    // when a failed ASSERT returns early.
    struct SmallScreen {
        double factor = ScreenAdapter2::uiFactor();
        // Divided by the scale, so that factor times scale comes to 0.72 on any machine: at a
        // scale of 1.5 the factor is 0.48.
        SmallScreen() { ScreenAdapter2::setUiFactor(0.72 / ScreenAdapter2::scale()); }
        ~SmallScreen() { ScreenAdapter2::setUiFactor(factor); }
    } small;
    // The language changes before the page is opened, so the page is built with the longer English
    // texts from the start.
    TestSupport::runTask(texts->reloadLang(QStringLiteral("en_US")));
    window->resize(730, 540);
    openHistory(40);
    tap(view()->batchButton());
    ASSERT_TRUE(until([&] { return view()->exitButton()->isVisible(); }));

    // Gathers the visible direct children of the pager and of the batch bar, sorts them by their
    // left edge and walks along the line: each part has to begin where the one before it has
    // ended, or later.
    auto checkLine = [&] {
        drainEvents();
        QList<QWidget *> parts;
        for (QWidget *line : {static_cast<QWidget *>(pager()), view()->exitButton()->parentWidget()}) {
            for (QWidget *part : line->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
                if (part->isVisible())
                    parts << part;
            }
        }
        // Pager and batch bar are separate parents, so positions are compared after mapping them
        // to the view; raw x values would count from two different origins.
        std::sort(parts.begin(), parts.end(), [&](QWidget *a, QWidget *b) { return a->mapTo(view(), QPoint()).x() < b->mapTo(view(), QPoint()).x(); });
        // Starting at 0 makes a part that sticks out of the panel on the left fail as well.
        int right = 0;
        for (QWidget *part : parts) {
            const QRect box(part->mapTo(view(), QPoint()), part->size());
            EXPECT_GE(box.left(), right) << part->objectName().toStdString() << " overlaps the part before it";
            // The right edge of a QRect is its last pixel inside: a part at 10 with width 30 has
            // right() 39, and the next part may begin at 40.
            right = box.right() + 1;
        }
        EXPECT_LE(right, view()->width()) << "the line runs out of the panel";
        for (PromptPill *pill : {view()->deleteButton(), view()->exitButton()})
            EXPECT_GE(pill->width(), pill->fittedWidth()) << pill->text().toStdString();
        // The count may be hidden when the line is tight, so its width is checked when it shows;
        // page 1 demands below that it does show.
        if (pager()->countLabel()->isVisible()) {
            EXPECT_GE(pager()->countLabel()->width(), pager()->countLabel()->sizeHint().width());
        }
    };
    {
        SCOPED_TRACE("page 1");
        checkLine();
        EXPECT_TRUE(pager()->countLabel()->isVisible());
    }
    // Page 5 is reached by way of page 4, since tileOfPage finds just the pages that have a tile
    // at the moment.
    tap(tileOfPage(4));
    ASSERT_TRUE(until([&] { return onPage(4); }));
    tap(tileOfPage(5));
    ASSERT_TRUE(until([&] { return onPage(5); }));
    tap(pager()->ellipsisBefore());
    ASSERT_TRUE(until([&] { return pager()->ellipsisBefore()->isOpen(); }));
    {
        SCOPED_TRACE("page 5, its page input open");
        checkLine();
    }
}

TEST_F(PromptHistoryViewTest, theNameBox_keepsTwentyCharacters_andLeavingItRenamesOrClearsTheName)
{
    openHistory(2);
    PromptHistoryItem *row = view()->shownRows().at(0);
    QLineEdit *name = row->nameBox();
    EXPECT_EQ(name->placeholderText(), texts->text(LangKey::prompt_unset_name));
    name->setFocus();
    ASSERT_TRUE(until([&] { return name->hasFocus(); }));
    // 21 letters, a to u: the last one is refused with a toast, and the cursor stays behind the
    // twentieth.
    QTest::keyClicks(name, QStringLiteral("abcdefghijklmnopqrstu"));
    EXPECT_EQ(name->text(), "abcdefghijklmnopqrst");
    EXPECT_EQ(name->cursorPosition(), 20);
    EXPECT_EQ(toastText(), texts->text(LangKey::prompt_limit));
    // While the name is typed the rows keep their look.
    const int hovered = bloc()->state().hoverIndex;
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(view()->shownRows().at(1), &enter);
    drainEvents();
    EXPECT_EQ(bloc()->state().hoverIndex, hovered);
    // Had row 1 been hovered already, the comparison above would have proved nothing.
    EXPECT_NE(hovered, 1);

    // The tap on the label takes the focus from the box, and that stores the name. The newest
    // entry is first in the list as well as on the page, so row 0 and index 0 are the same entry.
    tap(pager()->countLabel());
    ASSERT_TRUE(until([&] { return history->getList().at(0).name == "abcdefghijklmnopqrst"; }));
    EXPECT_FALSE(name->hasFocus());

    // Focused and left without typing: the name stays.
    name->setFocus();
    ASSERT_TRUE(until([&] { return name->hasFocus(); }));
    tap(pager()->countLabel());
    // There is no change to wait for here, so the events get time to run before the name is
    // compared.
    drainEvents(20);
    EXPECT_EQ(history->getList().at(0).name, "abcdefghijklmnopqrst");

    // Emptied and left: the name goes.
    name->setFocus();
    ASSERT_TRUE(until([&] { return name->hasFocus(); }));
    name->selectAll();
    QTest::keyClick(name, Qt::Key_Backspace);
    tap(pager()->countLabel());
    ASSERT_TRUE(until([&] { return history->getList().at(0).name.isEmpty(); }));
}

TEST_F(PromptHistoryViewTest, aForbiddenName_isStoredEmpty_withItsToast)
{
    // Set before the page opens, so the check finds the word when the name is submitted.
    forbiddenWords = {QStringLiteral("badword")};
    openHistory(1);
    QLineEdit *name = view()->shownRows().at(0)->nameBox();
    name->setFocus();
    ASSERT_TRUE(until([&] { return name->hasFocus(); }));
    QTest::keyClicks(name, QStringLiteral("badword"));
    QTest::keyClick(name, Qt::Key_Return);
    ASSERT_TRUE(until([&] { return toastText() == QString::fromUtf8(PromptHistoryBloc::forbiddenNameText); }));
    EXPECT_EQ(history->getList().at(0).name, "");
    // The box is cleared too, so that it does not go on showing a name that was not stored.
    ASSERT_TRUE(until([&] { return name->text().isEmpty(); }));
}

TEST_F(PromptHistoryViewTest, batchMode_selectsAllAndDeletesThemThroughItsDialog_thenShowsTheEmptyNotice)
{
    openHistory(7);
    EXPECT_TRUE(view()->batchButton()->isVisible());
    tap(view()->batchButton());
    ASSERT_TRUE(until([&] { return view()->exitButton()->isVisible(); }));
    EXPECT_FALSE(view()->batchButton()->isVisible());
    EXPECT_EQ(view()->selectedCount()->text(), QStringLiteral("已选中 0 项"));
    // With nothing selected the delete button is grey; the first selected row turns it to the
    // accent look.
    EXPECT_EQ(view()->deleteButton()->look(), PromptPill::Look::grey);
    PromptHistoryItem *row = view()->shownRows().at(1);
    ASSERT_TRUE(row->checkBox()->isVisible());
    EXPECT_FALSE(row->deleteIcon()->isVisible());
    tap(row->checkBox());
    ASSERT_TRUE(until([&] { return view()->selectedCount()->text() == QStringLiteral("已选中 1 项"); }));
    EXPECT_EQ(view()->deleteButton()->look(), PromptPill::Look::accent);
    // Select all reaches past the shown page: five rows are visible, yet the count goes to 7.
    tap(view()->selectAllBox());
    ASSERT_TRUE(until([&] { return view()->selectedCount()->text() == QStringLiteral("已选中 7 项"); }));
    // The row found before the selection is asked again, so the rows keep their widgets while the
    // selection changes.
    EXPECT_TRUE(row->checkBox()->shownValue());
    tap(view()->deleteButton());
    confirmDialog();
    ASSERT_TRUE(until([&] { return view()->emptyView()->isVisible(); }));
    EXPECT_TRUE(history->getList().isEmpty());
}

TEST_F(PromptHistoryViewTest, theSearchField_showsOnlyTheHitsWithTheirTermsMarked_andANewVisitStartsAfresh)
{
    ASSERT_TRUE(history->addHistory(entry(1, QStringLiteral("a cat and a dog"))));
    ASSERT_TRUE(history->addHistory(entry(2, QStringLiteral("a bird"))));
    // Entries 3 to 8 push the two special ones to page 2, so the search has to find its hit
    // outside the shown page and bring the pager back to page 1.
    for (int n = 3; n <= 8; ++n)
        ASSERT_TRUE(history->addHistory(entry(n)));
    page = openPage(launch(false, 1));
    showHistoryTab();
    tap(tileOfPage(2));
    ASSERT_TRUE(until([&] { return onPage(2); }));

    PromptInputLine *search = page->view()->historyTab()->searchLine();
    search->field()->setFocus();
    // The comma ends the term and must not add a second one: "a cat and a dog" is the single hit,
    // with just "cat" marked.
    typeInto(search->field(), QStringLiteral("cat,"));
    ASSERT_TRUE(until([&] { return bloc()->state().isSearch && view()->shownRows().size() == 1; }));
    EXPECT_TRUE(onPage(1));
    const QList<TextRichBuilder::Piece> expected = {{"a ", false}, {"cat", true}, {" and a dog", false}};
    EXPECT_EQ(view()->shownRows().at(0)->positiveLine()->pieces(), expected);

    // Selected first, so the committed text replaces the old term; without it the field would hold
    // "cat,zebra".
    search->field()->selectAll();
    typeInto(search->field(), QStringLiteral("zebra"));
    ASSERT_TRUE(until([&] { return view()->emptyView()->isVisible(); }));
    EXPECT_EQ(view()->emptyView()->findChildren<QLabel *>().last()->text(), QString::fromUtf8(PromptHistoryView::emptyText));

    PromptTopTabs *tabs = page->view()->topTabs();
    tap(tabs, tabs->tabRect(0).center());
    // Waits until the old bloc is gone; otherwise showHistoryTab could take the searched tab for
    // the new one.
    ASSERT_TRUE(until([&] { return bloc() == nullptr; }));
    showHistoryTab();
    EXPECT_FALSE(bloc()->state().isSearch);
    EXPECT_TRUE(onPage(1));
    EXPECT_EQ(view()->shownRows().size(), 5);
}

TEST_F(PromptHistoryViewTest, rowsShowEachPromptLineThatHasWords_andAClickPreviewsTheEntry)
{
    HistoryListItem both = entry(1);
    PromptWordListItem noise;
    noise.id = 9;
    noise.key = QStringLiteral("noise");
    both.negativePromptArr = {noise, noise};
    HistoryListItem negativeOnly = entry(2);
    // Without positive words the row has one line to show, and the negative words move up into the
    // first line, under the negative label.
    negativeOnly.promptArr.clear();
    negativeOnly.negativePromptArr = {noise};
    // Added first, so it is the older of the two and stands in the second row.
    ASSERT_TRUE(history->addHistory(both));
    ASSERT_TRUE(history->addHistory(negativeOnly));
    page = openPage(launch(false, 1));
    showHistoryTab();
    PromptHistoryItem *first = view()->shownRows().at(0);
    PromptHistoryItem *second = view()->shownRows().at(1);
    EXPECT_EQ(first->positiveLine()->label(), QStringLiteral("负面"));
    EXPECT_FALSE(first->negativeLine()->isVisible());
    EXPECT_EQ(second->positiveLine()->label(), QStringLiteral("正面"));
    EXPECT_EQ(second->negativeLine()->label(), QStringLiteral("负面"));
    EXPECT_EQ(second->negativeLine()->pieces().at(0).text, QStringLiteral("noise,noise"));

    tap(second->timeLabel());
    ASSERT_TRUE(until([&] { return page->bloc().state().onHistoryTime == both.time; }));
    // The same word twice stays twice in the preview; nothing merges equal words.
    EXPECT_EQ(page->bloc().state().negativePromptHistoryArr.size(), 2);
}

// An emoji is two UTF-16 units but one character. 19 letters and two emoji are 21 characters in 23
// units; the cut keeps 20 characters in 21 units, where a cut after 20 units would split the first
// emoji.
TEST(PromptHistoryItem, namesAreCutToTwentyCharacters_neverInsideOne)
{
    const QString emoji = QStringLiteral("😀");
    EXPECT_EQ(PromptHistoryItem::cutName(QString(19, QLatin1Char('a')) + emoji + emoji), QString(19, QLatin1Char('a')) + emoji);
    EXPECT_EQ(PromptHistoryItem::cutName(QString(25, QLatin1Char('b'))), QString(20, QLatin1Char('b')));
    EXPECT_EQ(PromptHistoryItem::cutName(emoji.repeated(21)), emoji.repeated(20));
    EXPECT_EQ(PromptHistoryItem::cutName(QStringLiteral("短名")), QStringLiteral("短名"));
}

// One instant in two zones: 22:13:20 in UTC is 06:13:20 on the next day in Shanghai, eight hours
// ahead. A text that is not a number gives no time at all.
TEST(PromptHistoryItem, theCreationTimeIsShownInLocalTime)
{
    // A null array means that the variable was not set, which is different from set but empty, so
    // the end of the test either removes it or writes it back.
    const QByteArray before = qgetenv("TZ");
    qputenv("TZ", "Asia/Shanghai");
    // The C library reads TZ again when told to, so each change of the variable is followed by
    // this call, also the last one that restores the zone for later tests.
    tzset();
    const QString shanghai = PromptHistoryItem::timeText(QStringLiteral("1700000000000"));
    qputenv("TZ", "UTC");
    tzset();
    const QString utc = PromptHistoryItem::timeText(QStringLiteral("1700000000000"));
    if (before.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", before);
    tzset();
    EXPECT_EQ(shanghai, QStringLiteral("2023-11-15 06:13:20"));
    EXPECT_EQ(utc, QStringLiteral("2023-11-14 22:13:20"));
    EXPECT_EQ(PromptHistoryItem::timeText(QStringLiteral("not a time")), QString());
}
