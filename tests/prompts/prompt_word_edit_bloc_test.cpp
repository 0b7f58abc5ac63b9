// The prompt words window's logic against the loopback backend: launch, words and weights, the
// length limit, typed words and their translations, the library's pages, the history events and
// the answer to the opener.
#include "prompt_words_fixture.h"

#include "core/event_bus.h"
#include "core/global_events.h"
#include "core/i18n.h"
#include "core/json.h"
#include "model/model_events.h"
#include "model/prompt_util.h"
#include "prompts/prompt_word_edit_page.h"

#include <algorithm>

using TestSupport::drainEvents;

namespace {

// The keys in list order, with duplicates kept, so a comparison sees both.
QStringList keysOf(const QList<PromptWordListItem> &words)
{
    QStringList keys;
    for (const PromptWordListItem &word : words)
        keys << word.key;
    return keys;
}

} // namespace

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class PromptWordEditBlocTest : public PromptWordsTest {};

// The number of the opener decides where the answer goes and what is in it: opener 1 is answered
// at window 0 and gets its number back, opener 2 at window 60 and gets the two lists alone.
TEST_F(PromptWordEditBlocTest, use_sendsBothWordListsToTheWindowThatOpenedIt_andCloses)
{
    struct Case {
        const char *name;
        bool isNegative;
        int openFrom;
        int target;
        QString shownText;
        QString logged;
        Json reply;
    };
    // One key holds a comma itself. It stays one word in the list that is sent, though in the text
    // it looks like two, and the usage log does list it as two.
    const QList<PromptWordListItem> positive{word(7, "a cat", "猫"), word(8, "red,blue")};
    const QList<PromptWordListItem> negative{word(9, "blurry")};
    const Json positiveJson = Json::array({positive[0].toJson(), positive[1].toJson()});
    const Json negativeJson = Json::array({negative[0].toJson()});
    const Case cases[] = {
        {"main window", false, 1, 0, "a cat,red,blue", "a_cat red blue",
         Json{{"promptArr", positiveJson}, {"negativePromptArr", negativeJson}, {"openFrom", 1}}},
        {"expand panel", true, 2, 60, "blurry", "blurry",
         Json{{"promptArr", positiveJson}, {"negativePromptArr", negativeJson}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The recorders outlive a case. Without these resets the second round would find the
        // window closed already and read the first round's call.
        link->calls.clear();
        link->usageEvents.clear();
        windowController->closed = 0;
        auto bloc = startBloc(launch(c.isNegative, c.openFrom, positive, negative));
        // The edit box shows the side that the launch names, while both lists are sent whichever
        // side it is.
        EXPECT_EQ(bloc->state().promptEditCtrl->text(), c.shownText);

        bloc->add(PromptUseEvent{});
        ASSERT_TRUE(until([&] { return windowController->closed == 1; }));
        ASSERT_EQ(link->calls.size(), 1u);
        EXPECT_EQ(link->calls[0].windowId, c.target);
        EXPECT_EQ(link->calls[0].method, "refresh_prompt");
        // The argument is a JSON text, not a map.
        ASSERT_TRUE(link->calls[0].args.is_string());
        EXPECT_EQ(Json::parse(link->calls[0].args.get<std::string>()).dump(), c.reply.dump());
        // In the log the spaces within a word become underscores and the words are set apart by
        // spaces: "a cat" and "red,blue" give "a_cat red blue".
        EXPECT_EQ(link->usageEvents.back(), std::make_pair(QStringLiteral("use_prompt"), c.logged));
        bloc->close();
    }
}

TEST_F(PromptWordEditBlocTest, start_asksForTheCategories_loadsTheFirstSubCategory_andLogsTheOpening)
{
    auto bloc = startBloc(launch(false, 1));
    // Sub-category 11 is the first of the first category; starting the bloc loads it without any
    // event from the test.
    ASSERT_TRUE(until([&] { return bloc->state().promptListMap.contains(11); }));
    const PromptWordSuperList entry = bloc->state().promptListMap.value(11);
    EXPECT_EQ(entry.list.size(), 5);
    // Five words are less than a full page of 20, so there is nothing more to ask for after page
    // 1.
    EXPECT_FALSE(entry.hasMore);
    EXPECT_EQ(entry.page, 1);
    EXPECT_TRUE(entry.isSuc);
    // One request in all: the other sub-categories wait until they are chosen.
    EXPECT_EQ(requestedPages(QStringLiteral("api/editor/promptList"), QStringLiteral("tid")), std::vector<QString>{"11"});
    EXPECT_EQ(link->usageEvents.front(), std::make_pair(QStringLiteral("select_prompt"), QString()));
    EXPECT_EQ(bloc->state().promptTypList.size(), 1);
}

// Missing arguments and a null one fall back to the defaults, and an unreadable word costs that
// word alone, not the rest of the launch.
TEST_F(PromptWordEditBlocTest, launchWithoutArguments_keepsTheDefaults_andAWordThatCannotBeReadIsLeftOut)
{
    auto bare = startBloc();
    EXPECT_FALSE(bare->state().isNegative);
    EXPECT_EQ(bare->state().openFrom, 1);
    EXPECT_TRUE(bare->state().promptArr.isEmpty());
    bare->close();

    // Of the three items one is a word, one has an id that is no number and one is no object at
    // all; "cat" is what remains. openFrom is 2 here because 1 is the default and would not show
    // that the argument was read.
    const Json args{{"isNegative", nullptr},
                    {"promptArr", Json::array({word(1, "cat").toJson(), Json{{"id", "not a number"}}, 5})},
                    {"openFrom", 2}};
    auto bloc = startBloc(args);
    EXPECT_FALSE(bloc->state().isNegative);
    EXPECT_EQ(keysOf(bloc->state().promptArr), QStringList{"cat"});
    EXPECT_EQ(bloc->state().prompt, "cat");
    EXPECT_EQ(bloc->state().openFrom, 2);
}

TEST_F(PromptWordEditBlocTest, addingAndRemovingWords_rebuildTheTextWithATrailingCommaAfterAnAdd)
{
    auto bloc = startBloc(launch(false, 1));
    // The word arrives with weight 3 to show that the weight is dropped on joining. The text ends
    // with a comma after an add, so the next word can be typed straight on.
    bloc->add(PromptSelectAdd{true, word(1, "cat", "猫", 3)});
    ASSERT_TRUE(until([&] { return bloc->state().prompt == "cat,"; }));
    // A word joins with weight 0 whatever it carried.
    EXPECT_EQ(bloc->state().promptArr.first().level, 0);
    bloc->add(PromptSelectAdd{true, word(2, "dog")});
    ASSERT_TRUE(until([&] { return bloc->state().prompt == "cat,dog,"; }));
    EXPECT_EQ(bloc->state().promptEditCtrl->text(), "cat,dog,");
    // Two copies of one word, then a removal: every copy goes.
    bloc->add(PromptSelectAdd{true, word(1, "cat")});
    // Both events are queued before either result is looked at, and they run in order: the list is
    // cat, dog, cat, then dog. After a removal the text ends without a comma.
    bloc->add(PromptSelectAdd{false, word(1, "cat")});
    ASSERT_TRUE(until([&] { return bloc->state().prompt == "dog"; }));
    EXPECT_EQ(keysOf(bloc->state().promptArr), QStringList{"dog"});
    EXPECT_TRUE(bloc->state().negativePromptArr.isEmpty());
}

// The check adds the length of the new word to the text and leaves the commas out: 697 and 3 make
// 700 and pass, 698 and 3 make 701 and are refused with a toast.
TEST_F(PromptWordEditBlocTest, theLengthLimit_acceptsExactly700Characters_andRefusesOneMore)
{
    for (const int typed : {697, 698}) {
        SCOPED_TRACE(typed);
        auto bloc = startBloc(launch(false, 1));
        const QString text(typed, QLatin1Char('x'));
        bloc->add(PromptEditWordFresh{text});
        ASSERT_TRUE(until([&] { return bloc->state().prompt == text; }));
        bloc->add(PromptSelectAdd{true, word(5, "cat")});
        // The refused case changes nothing that could be waited for, so the events are run before
        // either branch looks at the state.
        drainEvents();
        if (typed + 3 <= 700) {
            ASSERT_TRUE(until([&] { return bloc->state().promptArr.size() == 2; }));
            // The word list keeps the whole word; the text with its commas is cut at the limit.
            EXPECT_EQ(bloc->state().promptArr.last().key, "cat");
            // 697 letters, a comma, "cat" and the trailing comma would be 702 units, so the text
            // is cut and ends in ",ca".
            EXPECT_EQ(bloc->state().prompt.size(), 700);
            EXPECT_EQ(bloc->state().promptEditCtrl->text().size(), 700);
        } else {
            // The long text without a comma counts as one word, so a refused add leaves the list
            // at one.
            EXPECT_EQ(bloc->state().promptArr.size(), 1);
            EXPECT_EQ(bloc->state().prompt, text);
            EXPECT_EQ(toastText(), texts->text(LangKey::prompt_limit));
        }
        bloc->close();
    }
}

// Each way the text reaches the limit with its 700th unit inside an emoji: the emoji goes whole,
// and the words sent back hold no half of it.
TEST_F(PromptWordEditBlocTest, theLengthLimit_neverCutsAnEmojiInTwo)
{
    const QString smile = QStringLiteral("\U0001F600");
    // Three emoji of two units each and two joiners of one unit: eight units that are shown as one
    // character.
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");
    // act drives the bloc up to the limit, text is the prompt expected after it, and lastKey is
    // the key of the last word sent to the opener, which can be longer than what the text still
    // shows.
    struct Case {
        const char *name;
        std::function<void(PromptWordEditBloc &)> act;
        QString text;
        QString lastKey;
    };
    // Each run of letters is sized so that the limit falls inside an emoji. 699 letters and a
    // two-unit emoji make 701; 692 letters, a comma and "abcdef" make 699 before the emoji.
    const QString x699(699, QLatin1Char('x'));
    // 696 letters and two emoji make exactly 700 units, so the word is accepted. With the commas
    // the text would be 702, and a cut at 700 would split the second emoji, so the text keeps one
    // and the word list both.
    const QString x696(696, QLatin1Char('x'));
    const QString x692(692, QLatin1Char('x'));
    // 695 letters leave room for five units, which is the man, a joiner and the woman. That cut
    // would split no single emoji, yet it would break the joined character, so all eight units go.
    const QString x695(695, QLatin1Char('x'));
    const Case cases[] = {
        {"typed into the edit box", [&](PromptWordEditBloc &b) { b.add(PromptEditWordFresh{x699 + smile}); }, x699, x699},
        {"entered in the input line",
         [&](PromptWordEditBloc &b) {
             b.add(PromptEditWordFresh{x692});
             b.state().promptInputCtrl->setText(QStringLiteral("abcdef") + smile);
             b.add(EnterTranslateEvent{});
         },
         x692 + QStringLiteral(",abcdef"), QStringLiteral("abcdef")},
        {"a library word added",
         [&](PromptWordEditBloc &b) {
             b.add(PromptEditWordFresh{x696});
             b.add(PromptSelectAdd{true, word(5, smile + smile)});
         },
         x696 + QLatin1Char(',') + smile, smile + smile},
        // A joined sequence is one character too: no man without his family.
        {"a family emoji across the limit", [&](PromptWordEditBloc &b) { b.add(PromptEditWordFresh{x695 + family}); },
         x695, x695},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        link->calls.clear();
        auto bloc = startBloc(launch(false, 1));
        c.act(*bloc);
        // On a failure the length and the last three units are printed, as the full text of some
        // 700 letters would hide the difference.
        ASSERT_TRUE(until([&] { return bloc->state().prompt == c.text; }))
            << bloc->state().prompt.size() << " units, ending in " << bloc->state().prompt.right(3).toStdString();
        bloc->add(PromptUseEvent{});
        ASSERT_TRUE(until([&] { return !link->calls.empty(); }));
        const Json sent = Json::parse(link->calls[0].args.get<std::string>());
        // back() on an empty array is undefined, so the test stops here when no words were sent.
        ASSERT_FALSE(sent["promptArr"].empty());
        EXPECT_EQ(QString::fromStdString(sent["promptArr"].back()["key"].get<std::string>()), c.lastKey);
        bloc->close();
    }
}

// Each step up adds a pair of parentheses around the key and 1 to the level, each step down takes
// both away, and steps beyond either end change nothing.
TEST_F(PromptWordEditBlocTest, weights_areParenthesesInTheKey_withinZeroAndTheHighestWeight)
{
    auto bloc = startBloc(launch(false, 1, {word(1, "cat"), word(2, "top", {}, 999999)}));
    // The events go on carrying the plain "cat" while the key in the list grows to "((cat))", so
    // the word has to be found in spite of its parentheses.
    const PromptWordListItem cat = word(1, "cat");
    bloc->add(PromptSelectFresh{true, cat});
    bloc->add(PromptSelectFresh{true, cat});
    ASSERT_TRUE(until([&] { return bloc->state().promptArr.first().key == "((cat))"; }));
    EXPECT_EQ(bloc->state().promptArr.first().level, 2);
    EXPECT_EQ(bloc->state().prompt, "((cat)),top");
    bloc->add(PromptSelectFresh{false, cat});
    ASSERT_TRUE(until([&] { return bloc->state().promptArr.first().key == "(cat)"; }));
    EXPECT_EQ(bloc->state().promptArr.first().level, 1);

    // From weight 1 the first event leads to 0 and the second has to be ignored. The third tries
    // to raise a word that is at the highest weight already.
    bloc->add(PromptSelectFresh{false, cat});
    bloc->add(PromptSelectFresh{false, cat});
    bloc->add(PromptSelectFresh{true, word(2, "top")});
    // The refused steps leave no change to wait for, so the queue is run before the comparison.
    drainEvents();
    EXPECT_EQ(bloc->state().promptArr.first().key, "cat");
    EXPECT_EQ(bloc->state().promptArr.first().level, 0);
    EXPECT_EQ(bloc->state().promptArr.last().key, "top");
    EXPECT_EQ(bloc->state().promptArr.last().level, 999999);
}

// Text edited by hand is split into words again. A part that equals the key of a word in the list
// keeps that word with its id, name and level; any other part becomes a new word of weight 0.
TEST_F(PromptWordEditBlocTest, editedText_splitsAtEitherComma_keepingTheWordsItStillHolds)
{
    auto bloc = startBloc(launch(false, 1, {word(1, "((cat))", "猫", 2)}));
    // The typed comma is the full-width one; the prompt is put together again with the ASCII
    // comma.
    bloc->add(PromptEditWordFresh{QStringLiteral("((cat))，dog")});
    ASSERT_TRUE(until([&] { return bloc->state().promptArr.size() == 2; }));
    EXPECT_EQ(bloc->state().prompt, "((cat)),dog");
    EXPECT_EQ(bloc->state().promptArr[0], word(1, "((cat))", "猫", 2));
    EXPECT_EQ(bloc->state().promptArr[1].key, "dog");
    EXPECT_EQ(bloc->state().promptArr[1].level, 0);
    // The edit box keeps what was typed until the logic writes it.
    EXPECT_EQ(bloc->state().promptEditCtrl->text(), "((cat))");
}

TEST_F(PromptWordEditBlocTest, sides_areEditedApart_deletingAndClearingTouchOnlyTheSideEdited)
{
    auto bloc = startBloc(launch(false, 1, {word(1, "cat"), word(2, "dog")}, {word(3, "blurry")}));
    bloc->add(PromptEditWordDel{0});
    ASSERT_TRUE(until([&] { return bloc->state().prompt == "dog"; }));
    // One word is left, so position 5 does not exist and the event must do nothing. The check at
    // the end, after the switch back, finds "dog" still there.
    bloc->add(PromptEditWordDel{5});
    bloc->add(PromptSideEvent{true});
    ASSERT_TRUE(until([&] { return bloc->state().promptEditCtrl->text() == "blurry"; }));
    bloc->add(PromptClearEvent{});
    ASSERT_TRUE(until([&] { return bloc->state().negativePromptArr.isEmpty(); }));
    EXPECT_EQ(bloc->state().negativePrompt, QString());
    EXPECT_EQ(bloc->state().promptEditCtrl->text(), QString());
    // Switching back brings the positive text into the edit box, untouched by the clearing of the
    // other side.
    bloc->add(PromptSideEvent{false});
    ASSERT_TRUE(until([&] { return bloc->state().promptEditCtrl->text() == "dog"; }));
    EXPECT_EQ(keysOf(bloc->state().promptArr), QStringList{"dog"});
}

// "猫，dog" and Enter: both words join at once and both are translated; the replies come in any
// order, each to the side it was asked for, even after the user switched sides.
TEST_F(PromptWordEditBlocTest, enter_addsTheTypedWords_andEachTranslationGoesToTheSideItWasAskedFor)
{
    auto bloc = startBloc(launch(false, 1, {word(1, "cat")}));
    // Holds back the answer for "猫" alone, so the one for "dog" arrives first although it was
    // typed second.
    backend->holdNext(QStringLiteral("api/user/translate"), 1, QStringLiteral("text"), QStringLiteral("猫"));
    bloc->state().promptInputCtrl->setText(QStringLiteral("猫，dog"));
    bloc->add(EnterTranslateEvent{});
    ASSERT_TRUE(until([&] { return backend->requests(QStringLiteral("api/user/translate")).size() == 2; }));
    // The input line is emptied as soon as the words have joined; it does not wait for the
    // translations.
    EXPECT_EQ(bloc->state().promptInputCtrl->text(), QString());
    std::vector<QString> asked = requestedPages(QStringLiteral("api/user/translate"), QStringLiteral("text"));
    // The two requests may reach the backend in either order, so they are sorted before the
    // comparison.
    std::sort(asked.begin(), asked.end());
    EXPECT_EQ(asked, (std::vector<QString>{"dog", "猫"}));
    // The second reply arrives first.
    ASSERT_TRUE(until([&] { return bloc->state().promptArr.size() == 3 && bloc->state().promptArr[2].name == "狗"; }));
    EXPECT_EQ(bloc->state().promptArr[1].key, "猫");

    // The user changes sides while the held answer is still on its way; the answer must find the
    // positive list all the same.
    bloc->add(PromptSideEvent{true});
    ASSERT_TRUE(until([&] { return bloc->state().isNegative; }));
    backend->releaseHeld();
    // A word typed in Chinese swaps its texts when the answer comes: the English word becomes the
    // key and the Chinese one the name. A word typed in English, like "dog", keeps its key and
    // just gains the name.
    ASSERT_TRUE(until([&] { return bloc->state().promptArr[1].key == "cat"; }));
    EXPECT_EQ(bloc->state().promptArr[1].name, "猫");
    // The answer makes a second "cat" beside the one from the launch, and both stay: equal keys
    // are not merged.
    EXPECT_EQ(bloc->state().prompt, "cat,cat,dog");
    EXPECT_TRUE(bloc->state().negativePromptArr.isEmpty());
    // The edit box shows the negative side, which the reply left alone.
    EXPECT_EQ(bloc->state().promptEditCtrl->text(), QString());
}

// The first request fails, and the same event is sent again. That it then works shows that a
// failure neither blocks the word nor changes the key it is found by.
TEST_F(PromptWordEditBlocTest, aFailedTranslation_changesNothing)
{
    backend->failNext(QStringLiteral("api/user/translate"), 1);
    auto bloc = startBloc(launch(false, 1, {word(1, "cat")}));
    bloc->add(PromptTranslateEvent{QStringLiteral("cat")});
    ASSERT_TRUE(until([&] { return backend->requests(QStringLiteral("api/user/translate")).size() == 1; }));
    // The request has been seen at this point, but not its answer; the failure needs time to
    // arrive before the second try.
    drainEvents(20);
    bloc->add(PromptTranslateEvent{QStringLiteral("cat")});
    ASSERT_TRUE(until([&] { return bloc->state().promptArr.first().name == "猫"; }));
    EXPECT_EQ(bloc->state().promptArr.first().key, "cat");
}

TEST_F(PromptWordEditBlocTest, copy_putsTheTextOnTheClipboard_unlessItIsEmpty)
{
    auto bloc = startBloc(launch(false, 1));
    // With no text nothing reaches the clipboard, and a toast says so.
    bloc->add(PromptCopyEvent{});
    drainEvents();
    EXPECT_TRUE(copied.isEmpty());
    EXPECT_EQ(toastText(), texts->text(LangKey::copy_fail_prompt));

    bloc->add(PromptSelectAdd{true, word(1, "a cat")});
    bloc->add(PromptCopyEvent{});
    ASSERT_TRUE(until([&] { return !copied.isEmpty(); }));
    // The clipboard gets the text as it stands, with the comma that the add left at its end, while
    // the log gets the words without it.
    EXPECT_EQ(copied, QStringList{"a cat,"});
    EXPECT_EQ(toastText(), texts->text(LangKey::copy_succ));
    EXPECT_EQ(link->usageEvents.back(), std::make_pair(QStringLiteral("use_copy"), QStringLiteral("a_cat")));
}

// A full page of 20 leaves hasMore set, and the 7 words of the second page, fewer than a page
// holds, clear it. A further request to load is then dropped before it reaches the backend.
TEST_F(PromptWordEditBlocTest, pagesOf20Then7_endTheLoadingOfTheSubCategory)
{
    backend->setPromptWords(11, words(11, 27));
    auto bloc = startBloc(launch(false, 1));
    ASSERT_TRUE(until([&] { return bloc->state().promptListMap.value(11).list.size() == 20; }));
    EXPECT_TRUE(bloc->state().promptListMap.value(11).hasMore);
    bloc->add(PromptLoadMoreEvent{});
    ASSERT_TRUE(until([&] { return bloc->state().promptListMap.value(11).list.size() == 27; }));
    const PromptWordSuperList entry = bloc->state().promptListMap.value(11);
    EXPECT_FALSE(entry.hasMore);
    EXPECT_EQ(entry.page, 2);
    bloc->add(PromptLoadMoreEvent{});
    // Gives an unwanted third request the time to show up before the pages are counted.
    drainEvents(20);
    EXPECT_EQ(requestedPages(QStringLiteral("api/editor/promptList")), (std::vector<QString>{"1", "2"}));
}

// A failed page keeps what was loaded; its retry asks for the same page. A second retry while the
// first runs asks for nothing, so no page is appended twice.
TEST_F(PromptWordEditBlocTest, aFailedPage_isAskedForAgainOnce_howeverOftenRetryIsPressedMeanwhile)
{
    backend->setPromptWords(11, words(11, 27));
    auto bloc = startBloc(launch(false, 1));
    ASSERT_TRUE(until([&] { return bloc->state().promptListMap.value(11).list.size() == 20; }));
    // Set after the first page has arrived, so it is page 2 that fails.
    backend->failNext(QStringLiteral("api/editor/promptList"), 1);
    bloc->add(PromptLoadMoreEvent{});
    ASSERT_TRUE(until([&] { return !bloc->state().promptListMap.value(11).isSuc; }));
    PromptWordSuperList failed = bloc->state().promptListMap.value(11);
    EXPECT_EQ(failed.list.size(), 20);
    // The page number moves on with a success and not with the request, which is why the retry
    // asks for page 2 again and not for page 3.
    EXPECT_EQ(failed.page, 1);
    EXPECT_TRUE(failed.hasMore);

    // The answer is held so that the first retry is certain to be running when the second one is
    // handled.
    backend->holdNext(QStringLiteral("api/editor/promptList"));
    bloc->add(PromptLoadMoreEvent{});
    bloc->add(PromptLoadMoreEvent{});
    ASSERT_TRUE(until([&] { return backend->heldAnswers() == 1; }));
    // Time for a second request to appear, if one were sent, before the first is answered.
    drainEvents(20);
    backend->releaseHeld();
    ASSERT_TRUE(until([&] { return bloc->state().promptListMap.value(11).isSuc; }));
    // 20 and 7 words; with the page appended twice there would be 34.
    EXPECT_EQ(bloc->state().promptListMap.value(11).list.size(), 27);
    EXPECT_EQ(requestedPages(QStringLiteral("api/editor/promptList")), (std::vector<QString>{"1", "2", "2"}));
}

// A closing window lets go of its requests at once: the page of words and the translation on
// their way are cancelled (their connections closed, not left waiting for the answers), without a
// toast, and their late ends touch nothing of the closed window.
TEST_F(PromptWordEditBlocTest, closingTheWindow_cancelsTheRequestsOnTheirWay)
{
    // Both holds are set before the page opens, because opening it already asks for the first page
    // of words.
    backend->holdNext(QStringLiteral("api/editor/promptList"));
    backend->holdNext(QStringLiteral("api/user/translate"));
    auto page = openPage(launch(false, 1, {word(1, "cat")}));
    page->bloc().add(PromptTranslateEvent{QStringLiteral("cat")});
    ASSERT_TRUE(until([&] { return backend->heldAnswers() == 2; }));
    // Destroys the page with both answers outstanding. The connections are checked before the
    // answers are released, so what closed them was the page and not an answer.
    page.reset();
    EXPECT_TRUE(allConnectionsClosed());
    backend->releaseHeld();
    drainEvents(20);
    // A cancelled request is no failure to the user, so it must not raise a toast.
    EXPECT_TRUE(toaster->keys.isEmpty()) << toaster->keys.join(' ').toStdString();
}

TEST_F(PromptWordEditBlocTest, aSubCategory_isLoadedOnceItSucceeded_andAgainEachTimeAfterAFailure)
{
    backend->setPromptWords(12, words(12, 3));
    // The failure hits the first request, the one for sub-category 11 that the start makes by
    // itself.
    backend->failNext(QStringLiteral("api/editor/promptList"), 1);
    auto bloc = startBloc(launch(false, 1));
    ASSERT_TRUE(until([&] { return bloc->state().promptListMap.contains(11); }));
    // An entry exists after a failure too: no words, more to come, page 0 and no success. Page 0
    // makes the next load ask for page 1.
    EXPECT_EQ(bloc->state().promptListMap.value(11), (PromptWordSuperList{{}, true, 0, false}));

    bloc->add(PromptChangeTabEvent{0, 1});
    ASSERT_TRUE(until([&] { return bloc->state().promptListMap.value(12).list.size() == 3; }));
    // Coming back to 11 loads it again since its entry has no success, while the second visit to
    // 12 finds its three words and asks for nothing.
    bloc->add(PromptChangeTabEvent{0, 0});
    ASSERT_TRUE(until([&] { return bloc->state().promptListMap.value(11).list.size() == 5; }));
    bloc->add(PromptChangeTabEvent{0, 1});
    // No load follows this change, so the chosen tab itself is what can be waited for.
    ASSERT_TRUE(until([&] { return bloc->state().secondTabCurrent == 1; }));
    drainEvents(20);
    EXPECT_EQ(requestedPages(QStringLiteral("api/editor/promptList"), QStringLiteral("tid")),
              (std::vector<QString>{"11", "12", "11"}));
}

// Positions the categories do not reach (a category without sub-categories, a list that shrank
// since the tab was chosen) load nothing and select no sub-category.
TEST_F(PromptWordEditBlocTest, selectedPositionsOutsideTheCategories_loadNothing)
{
    // A category without sub-categories, placed second, so that position 1, 0 names an existing
    // category but no sub-category in it.
    PromptTypeItem empty;
    empty.id = 2;
    empty.name = QStringLiteral("空");
    link->categories.append(empty);
    auto bloc = startBloc(launch(false, 1));
    ASSERT_TRUE(until([&] { return bloc->state().promptListMap.contains(11); }));
    const qsizetype before = backend->requests(QStringLiteral("api/editor/promptList")).size();
    // In turn: the empty category, a category past the end, a sub-category past the end, and
    // negative positions.
    for (const auto &[main, sub] : {std::pair{1, 0}, std::pair{5, 0}, std::pair{0, 4}, std::pair{-1, -1}}) {
        bloc->add(PromptChangeTabEvent{main, sub});
        // The state takes the positions as they come; the bounds are applied when the selected
        // sub-category is looked up.
        ASSERT_TRUE(until([&] { return bloc->state().mainTabCurrent == main && bloc->state().secondTabCurrent == sub; }));
        drainEvents(10);
        EXPECT_FALSE(bloc->state().selectedSubId().has_value());
        EXPECT_FALSE(bloc->state().shownEntry().has_value());
        // Loading more has no sub-category to load for here and must not send a request; the count
        // after the loop covers all four rounds.
        bloc->add(PromptLoadMoreEvent{});
    }
    drainEvents(20);
    EXPECT_EQ(backend->requests(QStringLiteral("api/editor/promptList")).size(), before);
}

TEST_F(PromptWordEditBlocTest, historyEntries_arePreviewed_usedAsTheyAre_orAppendedToTheCurrentWords)
{
    // Opened on the negative side by opener 2, so the edit box shows the negative words and the
    // answer goes to window 60.
    auto bloc = startBloc(launch(true, 2, {word(1, "cat")}, {word(2, "blurry")}));
    // The preview comes over the event bus, as the history tab sends it, and fills lists of its
    // own; the words being edited stay as they are.
    sendEvent(HistoryPromptPreview{{word(3, "sky")}, {word(4, "noise")}, QStringLiteral("1700000000000")});
    ASSERT_TRUE(until([&] { return bloc->state().onHistoryTime == "1700000000000"; }));
    EXPECT_EQ(keysOf(bloc->state().promptHistoryArr), QStringList{"sky"});

    bloc->add(PromptChangeTagEvent{1});
    ASSERT_TRUE(until([&] { return bloc->state().tagIndex == 1; }));
    EXPECT_EQ(link->usageEvents.back(), std::make_pair(QStringLiteral("history_prompt"), QString()));
    // Appends to both sides at once, shows the words tab again and raises a toast. Unlike a word
    // added from the library, this leaves no comma at the end.
    sendEvent(HistoryPromptToCurrent{{word(3, "sky")}, {word(4, "noise")}});
    ASSERT_TRUE(until([&] { return bloc->state().tagIndex == 0; }));
    EXPECT_EQ(bloc->state().prompt, "cat,sky");
    EXPECT_EQ(bloc->state().negativePrompt, "blurry,noise");
    EXPECT_EQ(bloc->state().promptEditCtrl->text(), "blurry,noise");
    EXPECT_EQ(toastText(), QString::fromUtf8(PromptWordEditBloc::addedText));

    // Sends the previewed entry alone: "sky" and "noise", without the "cat" and "blurry" that are
    // in the current words.
    bloc->add(PromptHistoryUseEvent{});
    ASSERT_TRUE(until([&] { return windowController->closed == 1; }));
    ASSERT_EQ(link->calls.size(), 1u);
    EXPECT_EQ(link->calls[0].windowId, 60);
    EXPECT_EQ(Json::parse(link->calls[0].args.get<std::string>()).dump(),
              Json({{"promptArr", Json::array({word(3, "sky").toJson()})},
                    {"negativePromptArr", Json::array({word(4, "noise").toJson()})}})
                  .dump());
}

// The word "sky" stands in three places: both sides of the previewed entry and the words tab.
// Asked for in the history tab, its translation goes to the entry's two sides and leaves the words
// tab alone.
TEST_F(PromptWordEditBlocTest, aTranslationAskedForInTheHistoryTab_changesThePreviewedEntry_andItsFile)
{
    HistoryListItem entry;
    entry.time = QStringLiteral("1700000000000");
    entry.promptArr = {word(3, "sky")};
    entry.negativePromptArr = {word(4, "sky")};
    ASSERT_TRUE(history->addHistory(entry));
    auto bloc = startBloc(launch(false, 1, {word(1, "sky")}));
    // The preview carries the time of the stored entry, which ties the two together when the
    // translation is written back.
    sendEvent(HistoryPromptPreview{entry.promptArr, entry.negativePromptArr, entry.time});
    bloc->add(PromptChangeTagEvent{1});
    ASSERT_TRUE(until([&] { return bloc->state().tagIndex == 1 && bloc->state().onHistoryTime == entry.time; }));
    backend->setTranslation(QStringLiteral("sky"), QStringLiteral("天空"));
    bloc->add(PromptTranslateEvent{QStringLiteral("sky")});
    ASSERT_TRUE(until([&] { return bloc->state().promptHistoryArr.first().name == "天空"; }));
    EXPECT_EQ(bloc->state().negativePromptHistoryArr.first().name, "天空");
    // The words tab's own words are not the ones asked about.
    EXPECT_EQ(bloc->state().promptArr.first().name, QString());
    // A second manager reads the file afresh, so the comparison sees what was written to disk and
    // not what the first one holds in memory.
    PromptManager stored(TestSupport::dataDir() + QStringLiteral("/prompt_history.json"));
    const QList<HistoryListItem> saved = stored.getList();
    // Still one entry: the translation changed the stored one and did not add another.
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved.first().promptArr.first().name, "天空");
    EXPECT_EQ(saved.first().negativePromptArr.first().name, "天空");
}
