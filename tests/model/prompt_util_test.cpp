/*
 * Checks the conversion between prompt text and word lists, and the search over history entries.
 * Text is normalised and cut at commas, while words of the current list that occur in it are
 * reused with their id, weight and name. Tables pair inputs with expected results. Words made by a
 * call are told from reused ones by their ids, which come from the current time in milliseconds.
 */
#include "model/prompt_util.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace {

PromptWordListItem word(qint64 id, const QString &key, int level = 0, const QString &name = {})
{
    PromptWordListItem w;
    w.id = id;
    w.key = key;
    w.level = level;
    w.name = name;
    return w;
}

// "key#id" for reused words, "key#new" for words made by the call.
QStringList describe(const QList<PromptWordListItem> &words, qint64 firstNewId)
{
    // An id of 2 gives "b,c#2", while an id at or above the clock reading taken before the call
    // gives "#new", since its exact value cannot be foreseen.
    QStringList out;
    for (const PromptWordListItem &w : words)
        out.append(w.key + "#" + (w.id >= firstNewId ? QStringLiteral("new") : QString::number(w.id)));
    return out;
}

// Full-width commas become plain ones, line feeds vanish and runs of blanks shrink to one. Blanks
// at the ends stay, and so does a carriage return: "x\r\ny" becomes "x\ry".
TEST(PromptUtilTest, checkPromptStrNormalisesWithoutTrimming)
{
    struct Case {
        const char *text;
        const char *expected;
    };
    const Case cases[] = {
        {"a，b\nc    d", "a,bc d"},
        {" a ,  b ", " a , b "},
        {"a   b", "a b"},
        {"x\r\ny", "x\ry"},
        {"，，", ",,"},
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PromptUtil::checkPromptStr(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected)) << c.text;
}

// Keys are joined without quoting, so "a,b,c" no longer tells where a word ends. That is why
// promptStrToArr needs the current words to find "b,c" again.
TEST(PromptUtilTest, promptArrToStrJoinsKeysWithBareCommas)
{
    EXPECT_EQ(PromptUtil::promptArrToStr({word(1, "a"), word(2, "b,c")}), "a,b,c");
    EXPECT_EQ(PromptUtil::promptArrToStr({}), "");
}

TEST(PromptUtilTest, promptStrToArrKeepsWordsAndFollowsTheText)
{
    const QList<PromptWordListItem> current = {word(1, "a", 2, "A"), word(2, "b,c", 1, "BC"), word(3, "z")};
    struct Case {
        const char *text;
        QStringList expected;
    };
    const Case cases[] = {
        {"a,b,c", {"a#1", "b,c#2"}},
        {"b,c,a", {"b,c#2", "a#1"}},
        {"x,b,c", {"x#new", "b,c#2"}},
        {"a,b,c,z", {"a#1", "b,c#2", "z#3"}},
        {"a, z", {"a#1", " z#new"}},           // a blank after the comma makes a new word
        {"a,a", {"a#1", "a#new"}},              // a word reuses one item once
        {"b,c,b,c", {"b,c#2", "b#new", "c#new"}}, // a comma key is recognised once
        {"ab,c", {"ab#new", "c#new"}},           // inside a longer piece it is no comma key
        {"a,, ,z", {"a#1", "z#3"}},             // empty pieces and single blanks are skipped
        {"a，b,c\n", {"a#1", "b,c#2"}},
        {"", {}},
    };
    for (const Case &c : cases) {
        // Read before the call, so that ids from here on mark new words. The ids 1 to 3 of the
        // current words lie far below.
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        const QList<PromptWordListItem> result = PromptUtil::promptStrToArr(QString::fromUtf8(c.text), current);
        EXPECT_EQ(describe(result, before), c.expected) << c.text;
    }
}

// The text "a,x,b,c,y" gives four words: a, x, "b,c" and y. Positions 0 and 2 equal the current
// words in full, and 1 and 3 are new.
TEST(PromptUtilTest, reusedWordsKeepTheirWeightAndNewWordsStartPlain)
{
    const QList<PromptWordListItem> current = {word(1, "a", 2, "A"), word(2, "b,c", 1, "BC")};
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    const QList<PromptWordListItem> result = PromptUtil::promptStrToArr("a,x,b,c,y", current);
    const qint64 after = QDateTime::currentMSecsSinceEpoch();
    ASSERT_EQ(result.size(), 4);
    EXPECT_EQ(result[0], current[0]);
    EXPECT_EQ(result[2], current[1]);
    for (const PromptWordListItem &fresh : {result[1], result[3]}) {
        EXPECT_EQ(fresh.level, 0);
        EXPECT_EQ(fresh.name, "");
        EXPECT_GE(fresh.id, before);
        // Two words made within one millisecond still need different ids, so the second may run
        // one ahead of the clock.
        EXPECT_LE(fresh.id, after + 1);
    }
    EXPECT_GE(result[3].id - result[1].id, 1) << "two new words never share an id";
    EXPECT_EQ(PromptUtil::promptArrToStr(result), "a,x,b,c,y");
}

// The query is cut at commas, and an entry passes when a term occurs inside a word of either list
// or when its name contains the uncut query. An empty query lists all four entries.
TEST(PromptUtilTest, filterHistoryListMatchesTermsInWordsOrTheWholeQueryInTheName)
{
    auto entry = [](const QString &name, QStringList positive, QStringList negative) {
        HistoryListItem e;
        e.name = name;
        e.time = name;
        for (const QString &k : positive)
            e.promptArr.append(word(1, k));
        for (const QString &k : negative)
            e.negativePromptArr.append(word(2, k));
        return e;
    };
    const QList<HistoryListItem> entries = {
        entry("pets", {"cat", "dog"}, {"blurry"}),
        entry("", {"car"}, {}),
        entry("empty one", {}, {}),
        entry("brackets", {"(best quality:1.2)"}, {"*"}),
    };
    struct Case {
        const char *query;
        QStringList names;
    };
    const Case cases[] = {
        {"cat,dog", {"pets"}},       // both terms match: listed once
        {"blur", {"pets"}},          // negative words count
        {"ca", {"pets", ""}},        // in the order of the entries
        {"Cat", {}},                 // case-sensitive
        {"dog，car", {"pets", ""}},
        {"dog,,,car", {"pets", ""}},
        {"pets", {"pets"}},          // by name
        {"pets,x", {}},              // the name must hold the whole query
        {"car,", {""}},              // an empty term matches nothing of itself
        {",", {}},
        {"，,", {}},
        {"(", {"brackets"}},         // plain characters, not a pattern
        {"*", {"brackets"}},
        {".*", {}},
        {"", {"pets", "", "empty one", "brackets"}},
    };
    // The entry with "car" has no name, so it appears as an empty string: {""} means one hit and
    // {} means none.
    for (const Case &c : cases) {
        QStringList names;
        for (const HistoryListItem &e : PromptUtil::filterHistoryList(entries, QString::fromUtf8(c.query)))
            names.append(e.name);
        EXPECT_EQ(names, c.names) << c.query;
    }
}

} // namespace
