// An answer's bytes read as text: each malformed UTF-8 sequence becomes one U+FFFD for its
// longest part that could have begun a character, the rest of the text as it came.
#include "net/answer_text.h"

#include <gtest/gtest.h>

namespace {

// U+FFFD takes three bytes in UTF-8, so replacing one bad byte lengthens the text by two: a\x80z
// goes in as 3 bytes and comes out as 5.
const QByteArray fffd = "\xef\xbf\xbd";

TEST(AnswerTextTest, malformedSequencesAreReplacedAndTheRestKept)
{
    struct Case {
        const char *name;
        QByteArray bytes;
        QByteArray text;
    };
    // How many replacements a case expects depends on which bytes could still go together. E5 8A
    // may begin a character, so the pair gives one; after E0 a continuation must be A0 or higher,
    // so in E0 80 AF each byte stands alone and gives three.
    const Case cases[] = {
        {"a character cut short at the end", "ok \xe5\x8a", "ok " + fffd},
        {"a character cut short before a quote", "\xe5\x8a\"}", fffd + "\"}"},
        {"four bytes short of their last", "\xf0\x9f\x98!", fffd + "!"},
        {"a stray continuation byte", "a\x80z", "a" + fffd + "z"},
        {"bytes that begin no character", "\xc0\xc1\xf5\xff", fffd + fffd + fffd + fffd},
        {"an overlong form", "\xe0\x80\xaf", fffd + fffd + fffd},
        {"an encoded surrogate", "\xed\xa0\x80", fffd + fffd + fffd},
        {"past U+10FFFF", "\xf4\x90\x80\x80", fffd + fffd + fffd + fffd},
        {"a lead where a continuation goes", "\xe7\x94\xe7\x94\xa8", fffd + "\xe7\x94\xa8"},
        {"well-formed text beside", "\xe7\x94\xa8\xff\xf0\x9f\x98\x80", "\xe7\x94\xa8" + fffd + "\xf0\x9f\x98\x80"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AnswerText::repaired(c.bytes), c.text);
        EXPECT_EQ(AnswerText::repairedSize(c.bytes), c.text.size());
    }
}

TEST(AnswerTextTest, wellFormedTextIsNotCopied)
{
    const QByteArray text = "{\"msg\":\"\xe7\x99\xbb\xe5\xbd\x95 \xf0\x9f\x98\x80 \xef\xbf\xbe\"}";
    const QByteArray read = AnswerText::repaired(text);
    // Equal pointers show that both arrays share one buffer, which equal contents would not.
    // constData is used because data() on a non-const array could detach and copy.
    EXPECT_EQ(read.constData(), text.constData());
    EXPECT_EQ(AnswerText::repairedSize(text), text.size());
}

TEST(AnswerTextTest, aJsonAnswerIsReadWithItsMalformedSequencesReplaced)
{
    // The string's last character is cut short right before the closing quote. The repair must not
    // swallow that quote, or the JSON would no longer parse.
    const JsonReader::Reading reading = AnswerText::readJsonNow("{\"msg\":\"\xe7\x99\xbb\xe5\xbd\x95\xe6\x88\x90\xe5\x8a\"}", 1 << 20);
    ASSERT_TRUE(reading.value.is_object()) << reading.error.toStdString();
    EXPECT_EQ(reading.value["msg"].get<std::string>(), "\xe7\x99\xbb\xe5\xbd\x95\xe6\x88\x90\xef\xbf\xbd");
}

} // namespace
