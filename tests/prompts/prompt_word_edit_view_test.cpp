// The prompt words window's screen, offscreen, against the loopback backend: the search popup,
// the library's tabs and pages, the tiles and their marks, the edit box and the chips.
#include "prompt_words_fixture.h"

#include "core/event_bus.h"
#include "core/i18n.h"
#include "core/json.h"
#include "model/model_events.h"
#include "prompts/prompt_chip_list.h"
#include "prompts/prompt_edit_area.h"
#include "prompts/prompt_history_tab.h"
#include "prompts/prompt_input_line.h"
#include "prompts/prompt_library_tab.h"
#include "prompts/prompt_pill.h"
#include "prompts/prompt_search_popup.h"
#include "prompts/prompt_top_tabs.h"
#include "prompts/prompt_word_chip.h"
#include "prompts/prompt_word_edit_page.h"
#include "prompts/prompt_word_edit_view.h"
#include "prompts/prompt_word_list_view.h"
#include "prompts/prompt_word_tab_list.h"
#include "prompts/prompt_word_tile.h"
#include "support/language_switch.h"
#include "ui/dialogs/dialog_overlay.h"
#include "ui/dialogs/tip_dialog_widgets.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QKeyEvent>
#include <QTest>

using TestSupport::drainEvents;

namespace {

// Keeps the order in which the tiles are listed, so a test comparing the result checks order as
// well as content.
QStringList keysOf(const QList<PromptWordTile *> &tiles)
{
    QStringList keys;
    for (const PromptWordTile *tile : tiles)
        keys << tile->word().key;
    return keys;
}

// Reads the text the chip shows, not the bare key: a word raised once comes back as "(cat)", where
// the tile overload would give the key of the word itself.
QStringList keysOf(const QList<PromptWordChip *> &chips)
{
    QStringList keys;
    for (const PromptWordChip *chip : chips)
        keys << chip->keyText();
    return keys;
}

// Builds one library entry in the JSON form handed to the backend, at weight level 0. The name is
// the label shown beside the key; tests that look only at keys leave it out.
Json libraryWord(qint64 id, const char *key, const char *name = "")
{
    return Json{{"id", id}, {"level", 0}, {"key", key}, {"name", name}};
}

} // namespace

// Adds to the fixture the page under test and short ways to reach its parts. The accessors walk
// down from the page on each call, so they follow a page that was closed and opened again, but
// they dereference it unchecked: a test has to assign the page before using any of them.
class PromptWordEditViewTest : public PromptWordsTest {
protected:
    std::unique_ptr<PromptWordEditPage> page;

    void TearDown() override
    {
        // The page goes before the fixture's own objects. In the copy test it is also a Qt child
        // of the window, and a window destroyed first would delete it, leaving this pointer to
        // delete it a second time.
        page.reset();
        PromptWordsTest::TearDown();
    }

    PromptWordEditView &view() const { return *page->view(); }
    PromptWordListView &list() const { return *view().library()->wordList(); }
    PromptEditArea &edit() const { return *view().editArea(); }
    QList<PromptWordChip *> chips() const { return edit().chipList()->chips(); }
    // The number of tiles alone is not enough, because loaded tiles stay in the list, hidden,
    // while the failure block shows. The count has to be above zero: with 0 and an empty list,
    // first() would be called on a list without elements.
    bool listShows(int count) const { return list().tiles().size() == count && list().tiles().first()->isVisible(); }
    // Gives the first tile with exactly this key, or null when there is none; the caller has to
    // know that the word is loaded before using the result.
    PromptWordTile *tileOf(const QString &key) const
    {
        for (PromptWordTile *tile : list().tiles()) {
            if (tile->word().key == key)
                return tile;
        }
        return nullptr;
    }
    // Adds to what the line already holds instead of replacing it: typing "c" and then "a"
    // searches for "ca".
    void type(const QString &text) { typeInto(view().inputLine()->field(), text); }
    // Committed as an input method commits typed text, Chinese as well as Latin.
    static void typeInto(QWidget *field, const QString &text)
    {
        field->setFocus();
        QInputMethodEvent typed;
        typed.setCommitString(text);
        // sendEvent delivers before it returns, so the event can live on the stack and the field's
        // text has changed by the next line.
        QCoreApplication::sendEvent(field, &typed);
    }
};

// Every keystroke searches; the reply to an earlier query, arriving last, shows nothing.
TEST_F(PromptWordEditViewTest, typingCThenCa_withTheFirstReplyHeld_showsOnlyTheResultsOfCa)
{
    // "cloud" is the telltale word: it matches "c" but not "ca", so it would turn up in the popup
    // if the late reply were taken.
    backend->setPromptWords(11, {libraryWord(1, "cloud"), libraryWord(2, "cat"), libraryWord(3, "cake")});
    page = openPage(launch(false, 1));
    // Has to be set before the first keystroke, which sends the request. Only the search for "c"
    // is held; the one for "ca" is answered normally and so overtakes it.
    backend->holdNext(QStringLiteral("api/editor/promptSearch"), 1, QStringLiteral("search"), QStringLiteral("c"));
    type(QStringLiteral("c"));
    // The first request has to be waiting at the backend before the second letter is typed,
    // otherwise the order of the two replies would be left to chance.
    ASSERT_TRUE(until([&] { return backend->heldAnswers() == 1; }));
    type(QStringLiteral("a"));
    ASSERT_TRUE(until([&] { return view().searchPopup()->isVisible(); }));
    EXPECT_EQ(keysOf(view().searchPopup()->items()), (QStringList{"cat", "cake"}));
    backend->releaseHeld();
    ASSERT_TRUE(until([&] { return backend->heldAnswers() == 0; }));
    // No held answers means only that the reply has left the backend. The page needs this time to
    // receive it, or the checks below would pass before a wrong update could happen.
    drainEvents(20);
    EXPECT_EQ(keysOf(view().searchPopup()->items()), (QStringList{"cat", "cake"}));
    // The late reply is not counted as a further page of the current search either.
    EXPECT_EQ(page->bloc().state().searchPage, 1);
    // Both searches really went out, so the test did exercise a stale reply and not a search that
    // was skipped.
    EXPECT_EQ(requestedPages(QStringLiteral("api/editor/promptSearch"), QStringLiteral("search")),
              (std::vector<QString>{"c", "ca"}));

    // A result taken joins the prompt and closes the popup; emptying the line hides it too.
    tap(view().searchPopup()->items().first());
    ASSERT_TRUE(until([&] { return !view().searchPopup()->isVisible(); }));
    EXPECT_EQ(keysOf(chips()), QStringList{"cat"});
    EXPECT_EQ(view().inputLine()->field()->text(), QString());
    // No library word contains "z". The popup opens all the same, to say that nothing was found.
    type(QStringLiteral("z"));
    ASSERT_TRUE(until([&] { return view().searchPopup()->isVisible(); }));
    EXPECT_TRUE(view().searchPopup()->noResults()->isVisible());
    // Removes the only character, which leaves the line empty.
    QTest::keyClick(view().inputLine()->field(), Qt::Key_Backspace);
    ASSERT_TRUE(until([&] { return !view().searchPopup()->isVisible(); }));
    EXPECT_TRUE(page->bloc().state().searchArr.isEmpty());
}

TEST_F(PromptWordEditViewTest, theSearchPopup_closesOnATapOnItsMaskOrBesideItsResults)
{
    // The words are "cat 1" to "cat 3", so a search for "c" finds all three.
    backend->setPromptWords(11, words(11, 3, QStringLiteral("cat")));
    page = openPage(launch(false, 1));
    // Both ways of closing run on the same page, so each round has to leave the input line as it
    // found it.
    for (const bool onMask : {true, false}) {
        SCOPED_TRACE(onMask);
        type(QStringLiteral("c"));
        ASSERT_TRUE(until([&] { return view().searchPopup()->isVisible() && view().searchPopup()->items().size() == 3; }));
        // The mask is tapped 5 pixels in from its bottom right corner, away from the popup. The
        // popup is tapped 20 pixels above its lower edge, in the free space under its three
        // results, so that no result is taken.
        if (onMask)
            tap(view().searchMask(), QPoint(view().searchMask()->width() - 5, view().searchMask()->height() - 5));
        else
            tap(view().searchPopup(), QPoint(view().searchPopup()->width() / 2, view().searchPopup()->height() - 20));
        ASSERT_TRUE(until([&] { return !view().searchPopup()->isVisible(); }));
        EXPECT_FALSE(view().searchMask()->isVisible());
        EXPECT_TRUE(page->bloc().state().searchArr.isEmpty());
        // The mask keeps the search's page count; a tap on the popup starts it again.
        EXPECT_EQ(page->bloc().state().searchPage, onMask ? 1 : 0);
        // Closing the popup leaves the "c" in the line. Without this key press the second round
        // would search for "cc", which none of the words contains, and would wait in vain for
        // three results.
        QTest::keyClick(view().inputLine()->field(), Qt::Key_Backspace);
        drainEvents();
    }
}

// Escape in the search line closes the open results only, keeping what was typed: the line
// claims the key from the window's hot keys (whose Escape closes the window) while they show,
// and leaves it to them once they are gone.
TEST_F(PromptWordEditViewTest, escapeInTheSearchLine_closesTheOpenResultsOnly)
{
    backend->setPromptWords(11, words(11, 3, QStringLiteral("cat")));
    page = openPage(launch(false, 1));
    QLineEdit *field = view().inputLine()->field();
    // Asks the field the question Qt puts to the focused widget before it runs a shortcut: an
    // accepted ShortcutOverride means that the widget wants the key itself, as an ordinary key
    // press.
    const auto claimsEscape = [field] {
        QKeyEvent query(QEvent::ShortcutOverride, Qt::Key_Escape, Qt::NoModifier);
        // Events start out accepted, so without this the answer would be yes even if nobody had
        // looked at the query.
        query.ignore();
        QCoreApplication::sendEvent(field, &query);
        return query.isAccepted();
    };
    type(QStringLiteral("c"));
    ASSERT_TRUE(until([&] { return view().searchPopup()->isVisible() && view().searchPopup()->items().size() == 3; }));
    // Asked while the results are open and before the key is pressed, since the press closes them
    // and changes the answer.
    EXPECT_TRUE(claimsEscape());
    QTest::keyClick(field, Qt::Key_Escape);
    ASSERT_TRUE(until([&] { return !view().searchPopup()->isVisible(); }));
    EXPECT_FALSE(view().searchMask()->isVisible());
    EXPECT_EQ(field->text(), QStringLiteral("c"));
    // The line still holds "c", so the claim depends on the open results and not on there being
    // text.
    EXPECT_FALSE(claimsEscape());
}

// Enter takes "猫，dog" as two words and asks for both translations; one arrives after the
// user switched to the negative side and still goes to the positive words it was asked for.
TEST_F(PromptWordEditViewTest, enterWithTwoWords_translatesBoth_intoTheSideTheyWereTypedFor)
{
    page = openPage(launch(false, 1));
    // Only the translation of "猫" is held, so that of "dog" can arrive while the other is still
    // outstanding.
    backend->holdNext(QStringLiteral("api/user/translate"), 1, QStringLiteral("text"), QStringLiteral("猫"));
    type(QStringLiteral("猫，dog"));
    QTest::keyClick(view().inputLine()->field(), Qt::Key_Return);
    // "dog" is already a usable key, so its translation only fills in the label "狗".
    ASSERT_TRUE(until([&] { return chips().size() == 2 && chips().at(1)->nameText() == "狗"; }));
    // The two asks travel apart: the held one may reach the backend after the other's answer came.
    ASSERT_TRUE(until([&] { return backend->heldAnswers() == 1; }));
    EXPECT_EQ(backend->requests(QStringLiteral("api/user/translate")).size(), 2);
    // The typed full-width comma is gone: the box joins the keys with a plain one. "猫" still
    // stands as a key because its translation has not arrived.
    EXPECT_EQ(edit().editBox()->toPlainText(), "猫,dog");

    tap(edit().negativeTab());
    // Both conditions count: the state has changed sides, and the chips drawn are now those of the
    // empty negative side.
    ASSERT_TRUE(until([&] { return page->bloc().state().isNegative && chips().isEmpty(); }));
    backend->releaseHeld();
    // promptArr holds the positive words whichever side is shown. The chips now belong to the
    // negative side, so the arrival can be seen only in the state.
    ASSERT_TRUE(until([&] { return page->bloc().state().promptArr.first().key == "cat"; }));
    EXPECT_TRUE(chips().isEmpty());
    EXPECT_EQ(edit().editBox()->toPlainText(), QString());

    tap(edit().positiveTab());
    ASSERT_TRUE(until([&] { return chips().size() == 2; }));
    EXPECT_EQ(keysOf(chips()), (QStringList{"cat", "dog"}));
    // For a Chinese word the translation becomes the key and the typed text moves to the label:
    // key "猫" turns into key "cat" with label "猫".
    EXPECT_EQ(chips().first()->nameText(), "猫");
    EXPECT_EQ(edit().editBox()->toPlainText(), "cat,dog");
}

TEST_F(PromptWordEditViewTest, theEditBox_takesExactly700Characters_andItsChipsFollowEachEdit)
{
    page = openPage(launch(false, 1));
    QPlainTextEdit *box = edit().editBox();
    box->setFocus();
    typeInto(box, QStringLiteral("cat，dog"));
    ASSERT_TRUE(until([&] { return keysOf(chips()) == QStringList({"cat", "dog"}); }));
    // A full-width comma separates words at once; the box keeps what was typed.
    EXPECT_EQ(box->toPlainText(), QStringLiteral("cat，dog"));

    // Exactly at the limit and without a separator, so the next character is refused for its
    // length alone.
    const QString full(700, QLatin1Char('y'));
    box->setPlainText(full);
    ASSERT_TRUE(until([&] { return page->bloc().state().prompt == full; }));
    EXPECT_EQ(edit().counter()->text(), "700/700 |");
    // setPlainText leaves the cursor at the start; this puts the extra character where a user
    // would be typing.
    box->moveCursor(QTextCursor::End);
    QTest::keyClicks(box, QStringLiteral("z"));
    // Nothing is expected to change, so there is no condition to wait for; the drain gives a wrong
    // change the time to show itself.
    drainEvents();
    EXPECT_EQ(box->toPlainText(), full);
    EXPECT_EQ(page->bloc().state().prompt, full);
}

TEST_F(PromptWordEditViewTest, anEmojiTypedAtTheLimit_staysOutWhole)
{
    page = openPage(launch(false, 1));
    QPlainTextEdit *box = edit().editBox();
    box->setFocus();
    // One place is left, but the emoji takes two UTF-16 units in a QString: 699 + 2 = 701, over
    // 700. Cutting the input to fit would keep half a surrogate pair, a broken character.
    const QString almost(699, QLatin1Char('y'));
    box->setPlainText(almost);
    ASSERT_TRUE(until([&] { return page->bloc().state().prompt == almost; }));
    box->moveCursor(QTextCursor::End);
    typeInto(box, QStringLiteral("\U0001F600"));
    drainEvents();
    EXPECT_EQ(box->toPlainText(), almost);
    EXPECT_EQ(page->bloc().state().prompt, almost);
    EXPECT_EQ(edit().counter()->text(), "699/700 |");
}

// A tap on a tile adds its word; its raise mark, tapped twice, puts it in two pairs of
// parentheses; the lower mark is inactive at weight 0, the raise mark at the highest weight.
TEST_F(PromptWordEditViewTest, raisingATappedWordTwice_showsItsKeyInTwoPairsOfParentheses)
{
    backend->setPromptWords(11, {libraryWord(1, "cat", "猫"), libraryWord(2, "dog", "狗")});
    page = openPage(launch(false, 1));
    ASSERT_TRUE(until([&] { return listShows(2); }));
    // Kept for the whole test, which therefore relies on the list updating this tile in place when
    // its word is added, raised or removed, and not building a new one.
    PromptWordTile *cat = tileOf(QStringLiteral("cat"));
    // An unselected tile has no marks to hit: their rectangles are empty until the word is in the
    // prompt.
    EXPECT_TRUE(cat->raiseMark().isEmpty());
    tap(cat);
    ASSERT_TRUE(until([&] { return cat->isSelected(); }));
    EXPECT_EQ(keysOf(chips()), QStringList{"cat"});
    EXPECT_FALSE(cat->lowerActive());
    // The inactive mark still swallows the tap. If it fell through to the tile, it would count as
    // a second tap there and take the word out, leaving promptArr empty.
    tap(cat, cat->lowerMark().center());
    drainEvents();
    EXPECT_EQ(page->bloc().state().promptArr.size(), 1);

    // The mark's rectangle is read again for each tap, and after the selection, since it was empty
    // before.
    tap(cat, cat->raiseMark().center());
    ASSERT_TRUE(until([&] { return keysOf(chips()) == QStringList{"(cat)"}; }));
    tap(cat, cat->raiseMark().center());
    ASSERT_TRUE(until([&] { return keysOf(chips()) == QStringList{"((cat))"}; }));
    EXPECT_TRUE(cat->isSelected());
    EXPECT_TRUE(cat->lowerActive());
    EXPECT_EQ(edit().editBox()->toPlainText(), "((cat))");

    // Another tap on the tile takes the word out again.
    tap(cat);
    ASSERT_TRUE(until([&] { return chips().isEmpty(); }));
    EXPECT_FALSE(cat->isSelected());
}

TEST_F(PromptWordEditViewTest, chips_deleteTheirWord_andTranslateOnlyAWordWithoutALabel)
{
    // The two words differ in what matters here: "cat" has no label, "dog" already has one.
    page = openPage(launch(false, 1, {word(1, "cat"), word(2, "dog", "狗")}));
    ASSERT_TRUE(until([&] { return chips().size() == 2; }));
    tap(chips().at(1), chips().at(1)->translateMark().center());
    // A request sent by mistake would need a moment to reach the backend; checking at once could
    // miss it.
    drainEvents(20);
    EXPECT_TRUE(backend->requests(QStringLiteral("api/user/translate")).isEmpty());
    // The chips are fetched anew at each step instead of being kept, so the test does not depend
    // on a chip surviving an update.
    tap(chips().at(0), chips().at(0)->translateMark().center());
    ASSERT_TRUE(until([&] { return chips().at(0)->nameText() == "猫"; }));
    tap(chips().at(0), chips().at(0)->deleteMark().center());
    ASSERT_TRUE(until([&] { return chips().size() == 1; }));
    EXPECT_EQ(keysOf(chips()), QStringList{"dog"});
    EXPECT_EQ(edit().editBox()->toPlainText(), "dog");

    // Clears the whole side at once, where a chip's delete mark takes out one word.
    tap(edit().clearMark());
    ASSERT_TRUE(until([&] { return chips().isEmpty(); }));
    EXPECT_EQ(edit().editBox()->toPlainText(), QString());
    EXPECT_EQ(edit().counter()->text(), "0/700 |");
}

TEST_F(PromptWordEditViewTest, copy_putsThePromptOnTheSystemClipboard)
{
    // A known text put there first, so that a prompt left on the clipboard by something else
    // cannot satisfy the wait below.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    auto clipboardCopy = collaborators();
    // Puts a function that writes to the real clipboard in place of the fixture's copyText. The
    // page is then built by hand, so that it receives these changed collaborators.
    clipboardCopy.copyText = [](const QString &text) { QGuiApplication::clipboard()->setText(text); };
    page = std::make_unique<PromptWordEditPage>(windowController,
                                                RouteSettings{QStringLiteral("PROMPT_WORD"),
                                                              launch(false, 1, {word(1, "a cat"), word(2, "red")})},
                                                clipboardCopy, historyPanel());
    page->setParent(window.get());
    page->resize(window->size());
    page->show();
    // Tapping has to wait until the page has finished its start and holds the launch words.
    ASSERT_TRUE(until([&] { return page->bloc().state().viewStat == ViewStat::INITED; }));
    tap(edit().copyButton());
    // The keys are joined with a plain comma and no space; the space inside "a cat" belongs to the
    // key and stays.
    ASSERT_TRUE(until([&] { return QGuiApplication::clipboard()->text() == "a cat,red"; }));
    EXPECT_EQ(toastText(), texts->text(LangKey::copy_succ));
}

// Words long enough that a page of them does not fit the list without scrolling.
const QString longStem = QStringLiteral("a library word long enough to take most of a row");

// The list loads its next page when scrolled to its end: 20 words, then 7, and then no more.
TEST_F(PromptWordEditViewTest, scrollingToTheEnd_loadsPagesOf20Then7_andThenNoMore)
{
    // 27 words make one full page of 20 and a short one of 7; the short page tells the list that
    // it has reached the end.
    backend->setPromptWords(11, words(11, 27, longStem));
    page = openPage(launch(false, 1));
    ASSERT_TRUE(until([&] { return listShows(20); }));
    QScrollBar *bar = list().scrollArea()->verticalScrollBar();
    // The tiles can be there before the layout has worked out the scroll range. With a maximum of
    // 0, the setValue below would move nothing and no page would be asked for.
    ASSERT_TRUE(until([&] { return bar->maximum() > 0; }));
    bar->setValue(bar->maximum());
    ASSERT_TRUE(until([&] { return listShows(27); }));
    EXPECT_FALSE(list().footerSpinner()->isVisible());
    ASSERT_TRUE(until([&] { return bar->maximum() > 0; }));
    // A scroll bar reports only changes of its value. Going to the top first makes the next line a
    // real arrival at the end, even if the bar was already there.
    bar->setValue(0);
    bar->setValue(bar->maximum());
    drainEvents(20);
    // A request for more would appear here as a third entry.
    EXPECT_EQ(requestedPages(QStringLiteral("api/editor/promptList")), (std::vector<QString>{"1", "2"}));
    EXPECT_EQ(keysOf(list().tiles()).last(), longStem + " 27");
}

// A failing second page hides the loaded words behind the failure block; its retry loads the
// page and shows both pages.
TEST_F(PromptWordEditViewTest, aFailingSecondPage_showsTheFailureBlock_whoseRetryShowsBothPages)
{
    backend->setPromptWords(11, words(11, 27, longStem));
    page = openPage(launch(false, 1));
    ASSERT_TRUE(until([&] { return listShows(20); }));
    // Set only after the first page has loaded, so that the failure meets the second.
    backend->failNext(QStringLiteral("api/editor/promptList"), 1);
    QScrollBar *bar = list().scrollArea()->verticalScrollBar();
    ASSERT_TRUE(until([&] { return bar->maximum() > 0; }));
    bar->setValue(bar->maximum());
    ASSERT_TRUE(until([&] { return list().failureBlock()->isVisible(); }));
    // The first 20 tiles are still in the list, only hidden; the retry adds to them and does not
    // start over.
    EXPECT_FALSE(list().tiles().first()->isVisible());
    EXPECT_FALSE(list().spinner()->isVisible());

    tap(list().retryButton());
    ASSERT_TRUE(until([&] { return listShows(27); }));
    EXPECT_FALSE(list().failureBlock()->isVisible());
    EXPECT_EQ(keysOf(list().tiles()).first(), longStem + " 1");
    // Page 2 is asked for twice: the failed attempt does not move the page number on. Moving on
    // would have skipped the last 7 words.
    EXPECT_EQ(requestedPages(QStringLiteral("api/editor/promptList")), (std::vector<QString>{"1", "2", "2"}));
}

TEST_F(PromptWordEditViewTest, aFirstPageOnItsWay_showsOnlyTheSpinner_andAFailedOneOnlyTheFailureBlock)
{
    // Set before the page opens, because opening it sends the first list request.
    backend->holdNext(QStringLiteral("api/editor/promptList"));
    page = openPage(launch(false, 1));
    ASSERT_TRUE(until([&] { return backend->heldAnswers() == 1; }));
    EXPECT_TRUE(list().spinner()->isVisible());
    EXPECT_FALSE(list().failureBlock()->isVisible());
    EXPECT_TRUE(list().tiles().isEmpty());
    backend->releaseHeld();
    // This test sets no words for the first sub-category; the five come from the fixture.
    ASSERT_TRUE(until([&] { return listShows(5); }));

    // Another sub-category, whose first page fails.
    backend->setPromptWords(12, words(12, 2));
    // The tap below starts the load, so the failure has to be arranged before it.
    backend->failNext(QStringLiteral("api/editor/promptList"), 1);
    tap(view().library()->subTabs().at(1));
    ASSERT_TRUE(until([&] { return list().failureBlock()->isVisible(); }));
    EXPECT_FALSE(list().spinner()->isVisible());
    EXPECT_TRUE(view().library()->subTabs().at(1)->isSelected());
    tap(list().retryButton());
    ASSERT_TRUE(until([&] { return listShows(2); }));
    // Back to the first sub-category: its words show at once, without a request.
    const qsizetype asked = backend->requests(QStringLiteral("api/editor/promptList")).size();
    tap(view().library()->subTabs().at(0));
    ASSERT_TRUE(until([&] { return listShows(5); }));
    // Gives an unwanted reload the time to reach the backend before the requests are counted
    // again.
    drainEvents(20);
    EXPECT_EQ(backend->requests(QStringLiteral("api/editor/promptList")).size(), asked);
}

// Without categories the library shows nothing; a category without sub-categories shows an empty
// library with a text.
TEST_F(PromptWordEditViewTest, theLibrary_withoutCategoriesShowsNothing_andAnEmptyCategoryShowsItsText)
{
    // The categories have to be in place before the page opens; the second half of the test opens
    // a new page for its changed list.
    link->categories.clear();
    page = openPage(launch(false, 1));
    drainEvents();
    EXPECT_FALSE(view().library()->wordList()->isVisible());
    EXPECT_TRUE(view().library()->mainTabs().isEmpty());
    // Closed explicitly, since assigning the next page would build it while the first one still
    // exists and only then destroy the old one.
    page.reset();

    PromptTypeItem people;
    people.id = 1;
    people.name = QStringLiteral("人物");
    // Sub-category 11 is the one the fixture has words for, hence the five tiles expected below.
    // The second category gets no sub-categories at all.
    people.sub = {PromptTypeSubItem{11, QStringLiteral("表情")}};
    PromptTypeItem empty;
    empty.id = 2;
    empty.name = QStringLiteral("空的分类");
    link->categories = {people, empty};
    page = openPage(launch(false, 1));
    ASSERT_TRUE(until([&] { return view().library()->mainTabs().size() == 2 && listShows(5); }));
    tap(view().library()->mainTabs().at(1));
    ASSERT_TRUE(until([&] { return list().emptyText()->isVisible(); }));
    EXPECT_EQ(list().emptyText()->text(), texts->text(LangKey::content_empty));
    EXPECT_TRUE(view().library()->subTabs().isEmpty());
    EXPECT_TRUE(view().library()->mainTabs().at(1)->isSelected());
    // With no sub-category there is nothing to load, so the empty text must not appear next to a
    // spinner.
    EXPECT_FALSE(list().spinner()->isVisible());
}

TEST_F(PromptWordEditViewTest, theHistoryTab_withoutHistoryShowsItsEmptyView_andSwitchingBackClearsTheInputLine)
{
    page = openPage(launch(false, 1));
    type(QStringLiteral("c"));
    // The switch follows the typing directly, without waiting for the results, so the search for
    // "c" may still be under way; the popup must stay hidden on the history tab regardless.
    tap(view().topTabs(), view().topTabs()->tabRect(1).center());
    ASSERT_TRUE(until([&] { return page->bloc().state().tagIndex == 1; }));
    EXPECT_TRUE(view().historyTab()->emptyView()->isVisible());
    EXPECT_FALSE(view().searchPopup()->isVisible());
    tap(view().topTabs(), view().topTabs()->tabRect(0).center());
    ASSERT_TRUE(until([&] { return page->bloc().state().tagIndex == 0; }));
    EXPECT_EQ(view().inputLine()->field()->text(), QString());
    EXPECT_TRUE(edit().useButton()->isVisible());
}

// The preview is driven by sending its event directly, not by tapping an entry in the list. One
// positive word against two negative ones makes a mix-up of the two sides visible.
TEST_F(PromptWordEditViewTest, theHistoryTab_showsThePreviewedEntry_whoseUseButtonHandsItOn)
{
    HistoryListItem entry;
    entry.time = QStringLiteral("1700000000000");
    entry.promptArr = {word(3, "sky")};
    entry.negativePromptArr = {word(4, "noise"), word(5, "blurry")};
    // Stored before the page opens, so the history tab has an entry and does not show its empty
    // view.
    ASSERT_TRUE(history->addHistory(entry));
    page = openPage(launch(false, 1));
    tap(view().topTabs(), view().topTabs()->tabRect(1).center());
    ASSERT_TRUE(until([&] { return page->bloc().state().tagIndex == 1; }));
    EXPECT_FALSE(view().historyTab()->emptyView()->isVisible());
    sendEvent(HistoryPromptPreview{entry.promptArr, entry.negativePromptArr, entry.time});
    ASSERT_TRUE(until([&] { return view().historyTab()->negativeChips()->chips().size() == 2; }));
    EXPECT_EQ(keysOf(view().historyTab()->positiveChips()->chips()), QStringList{"sky"});
    // The preview's chips have no delete mark.
    EXPECT_TRUE(view().historyTab()->positiveChips()->chips().first()->deleteMark().isEmpty());
    tap(view().historyTab()->useButton());
    // Using the entry does two things: it closes the window once and makes a single call carrying
    // the words.
    ASSERT_TRUE(until([&] { return windowController->closed == 1; }));
    // An assertion and not an expectation, because the next line reads the first call and would
    // run off an empty list.
    ASSERT_EQ(link->calls.size(), 1u);
    // The call's argument is a string that itself holds JSON, so it has to be parsed before its
    // fields can be read. The two negative words are "noise" and "blurry".
    EXPECT_EQ(Json::parse(link->calls[0].args.get<std::string>())["negativePromptArr"].size(), 2u);
}

// A language switch draws every text of the window again in the new language, those of a question
// open over it too: the window then shows what a window opened in that language shows.
TEST_F(PromptWordEditViewTest, aLanguageSwitchDrawsEveryTextOfTheWindowInTheNewLanguage)
{
    backend->setPromptWords(11, {libraryWord(1, "cat", "猫"), libraryWord(2, "dog", "狗")});
    // One complete run: open the window, ask the question over it, switch the language if one is
    // given, and record the painted texts. With no language given, it records the window as it was
    // opened, for comparison.
    const auto shown = [&](const QString &switchTo) -> std::optional<QList<PaintedTexts>> {
        page = openPage(launch(false, 1));
        // ASSERT_TRUE returns without a value, which a lambda with a result cannot do. The failure
        // is therefore reported here and an empty result is returned below.
        EXPECT_TRUE(until([&] { return listShows(2); })) << "the library's words";
        if (!listShows(2))
            return std::nullopt;
        // The history's delete question, open over the window as its history tab asks it.
        const QPointer<DialogOverlay> question = dialogs->showDelHistoryDialog({});
        // Sent only when both the page and the question are open, so that both have to redraw
        // texts they already show.
        if (!switchTo.isEmpty())
            LanguageSwitch::send(50, switchTo);
        drainEvents();
        // The order, page first and question second, has to match the order of the groups named in
        // the call below.
        QList<PaintedTexts> seen{PaintedTexts(page.get()), PaintedTexts(question)};
        // The question is closed before the page it lies over. The drain that follows handles what
        // the two closings leave queued, so that the next run starts with neither.
        question->dismiss();
        page.reset();
        drainEvents();
        return seen;
    };
    // Each group lists the texts that the matching recording has to contain; the library tab's
    // group covers the window's title, tabs, hints and buttons, the other one the question's.
    LanguageSwitch::expectSwitchedAsOpened(
        *texts,
        {{"library tab",
          {LangKey::prompt_word_edit, LangKey::words, LangKey::generate_record, LangKey::prompt_search_tip,
           LangKey::positive, LangKey::negative, LangKey::prompt_edit_tip, LangKey::copy_1, LangKey::use_prompt_word}},
         {"delete question", {LangKey::tip_wx, LangKey::think_more, LangKey::confirm}}},
        shown);
}
