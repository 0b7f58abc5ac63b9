/*
 * Checks how a text is cut into matched and unmatched pieces for a search. The table test goes
 * through PromptUtil's splitting of the search key and compares the pieces written as one
 * bracketed string; the later tests hand terms straight to the builder and compare the pieces
 * themselves. They cover the shortened start of a long text and a term list too big for one
 * pattern.
 */
#include "model/prompt_util.h"
#include "prompts/text_rich_builder.h"

#include <gtest/gtest.h>

namespace {

// Matched pieces in brackets.
QString marked(const QString &searchKey, const QString &text)
{
    QString out;
    for (const TextRichBuilder::Piece &piece : TextRichBuilder::build(PromptUtil::searchTerms(searchKey), text))
        out += piece.matched ? QLatin1Char('[') + piece.text + QLatin1Char(']') : piece.text;
    return out;
}

TEST(TextRichBuilder, marksEachTermAsPlainText_andEmptyTermsMatchNothing)
{
    struct Case {
        const char *searchKey;
        const char *text;
        const char *shown;
    };
    const Case cases[] = {
        {"cat，dog", "a cat and a dog", "a [cat] and a [dog]"},
        {"cat,", "a cat, a cat", "a [cat], a [cat]"},
        {",", "a cat", "a cat"},
        {"", "a cat", "a cat"},
        {"(", "((best)),(x)", "[(][(]best)),[(]x)"},
        {"*", "a*b.*", "a[*]b.[*]"},
        {".*", "a.*b..", "a[.*]b.."},
        {"\\d", "1\\d", "1[\\d]"},
        {"ab,abc", "abc", "[ab]c"},       // at one place the earlier term wins
        {"aa", "aaa", "[aa]a"},           // matches do not overlap
        {"猫", "一只猫和猫", "一只[猫]和[猫]"},
        {"cat", "", ""},
    };
    // EXPECT lets the remaining rows run after a failure, and the search key printed with it names
    // the row.
    for (const Case &c : cases)
        EXPECT_EQ(marked(QString::fromUtf8(c.searchKey), QString::fromUtf8(c.text)), QString::fromUtf8(c.shown)) << c.searchKey;
}

TEST(TextRichBuilder, aFirstMatchFarIn_startsFiftyCharactersBeforeIt_andShowsNothingTwice)
{
    // The first match is at 60, so the shown text starts at 60 - 50 = 10: the ten x go and the
    // fifty y stay. The second "cat" checks that the text between two matches comes out once.
    const QString head = QString(10, QLatin1Char('x')) + QString(50, QLatin1Char('y'));
    const QString text = head + QStringLiteral("cat") + QStringLiteral("1234567") + QStringLiteral("cat") + QStringLiteral("end");
    const QList<TextRichBuilder::Piece> pieces = TextRichBuilder::build({QStringLiteral("cat")}, text);
    const QList<TextRichBuilder::Piece> expected = {
        {QString(50, QLatin1Char('y')), false}, {"cat", true}, {"1234567", false}, {"cat", true}, {"end", false}};
    EXPECT_EQ(pieces, expected);
}

TEST(TextRichBuilder, theShortenedStartNeverSplitsACharacterOutsideTheBasicPlane)
{
    // "😀" is two UTF-16 units; the cut would land between them.
    const QString text = QStringLiteral("😀") + QString(49, QLatin1Char('y')) + QStringLiteral("cat");
    // Guards the premise: 2 units and 49 letters put the match at 51, so a plain cut would fall at
    // 1, inside the pair. The expected start moves on to 2 and drops the whole character.
    ASSERT_EQ(text.indexOf(QStringLiteral("cat")), 51);
    const QList<TextRichBuilder::Piece> pieces = TextRichBuilder::build({QStringLiteral("cat")}, text);
    // ASSERT, because the next line reads the first piece.
    ASSERT_EQ(pieces.size(), 2);
    EXPECT_EQ(pieces[0].text, QString(49, QLatin1Char('y')));
}

// Qt's messages of one call, as they would reach the console.
class QtMessages {
public:
    QtMessages()
        : m_previous(qInstallMessageHandler(&QtMessages::keep))
    {
        // Qt takes a plain function as handler, which can reach the object only through this
        // static pointer; hence one instance at a time.
        s_current = this;
    }
    ~QtMessages()
    {
        // The old handler returns before the pointer is cleared, so that keep() is not left to run
        // with a null pointer.
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    const QStringList &all() const { return m_messages; }

private:
    static void keep(QtMsgType, const QMessageLogContext &, const QString &message) { s_current->m_messages.append(message); }
    static inline QtMessages *s_current = nullptr;
    QtMessageHandler m_previous = nullptr;
    QStringList m_messages;
};

// Terms past the regular expression engine's limit (a search of thousands of words) mark nothing,
// and nothing of them reaches the log.
TEST(TextRichBuilder, termsPastThePatternLimitMarkNothing_andNeverReachTheLog)
{
    QStringList terms;
    for (int i = 0; i < 50000; ++i)
        terms.append(QStringLiteral("term%1").arg(i));
    // "term7" is among the terms, so a pattern that compiled would have marked it; one unmarked
    // piece shows that none did.
    const QString text = QStringLiteral("a term7 in a line");
    QtMessages messages;
    const QList<TextRichBuilder::Piece> pieces = TextRichBuilder::build(terms, text);
    EXPECT_EQ(pieces, (QList<TextRichBuilder::Piece>{{text, false}}));
    // Looks for the last term, which a message quoting the whole pattern would contain. A failure
    // prints the number of messages and not their text.
    EXPECT_EQ(messages.all().join(QLatin1Char('\n')).indexOf(QStringLiteral("term49999")), -1) << messages.all().size();
}

} // namespace
