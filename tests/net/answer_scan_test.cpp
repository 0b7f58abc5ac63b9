// The picture's text taken out of an engine's answer in place, held to the JSON reader: the same
// text found, the same answers refused, within the answer's limits.
#include "net/answer_scan.h"

#include "core/json_reader.h"

#include "answer_scan_readings.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// The picture is found in the answer as the JSON reader reads the answer whole: only the top
// level's key counts (named with escapes or not, the last of a repeated one), and only the first
// element of its list; a leading byte-order mark is passed over, a second refused.
TEST(AnswerScan, thePictureIsTheLastTopLevelKeysTextOrItsListsFirstElement_asTheReaderFindsIt)
{
    struct Case {
        QByteArray answer;
        const char *key;
        bool single;
        std::optional<std::string> picture;
    };
    const Case cases[] = {
        {R"({"parameters":{"images":["inner"]},"images":["first","second"],"info":"{}"})", "images", false, "first"},
        {R"({"images":[{"a":"x"},"second"]})", "images", false, std::nullopt},
        {R"({"images":[["nested"]]})", "images", false, std::nullopt},
        {R"({"images":[]})", "images", false, std::nullopt},
        {R"({"images":"text"})", "images", false, std::nullopt},
        {R"(["images","x"])", "images", false, std::nullopt},
        {R"({"images":["cut)", "images", false, std::nullopt},
        {R"({"images":["a"]} trailing)", "images", false, std::nullopt},
        {R"({"html_info":"<p></p>","image":"pic"})", "image", true, "pic"},
        {R"({"image":["pic"]})", "image", true, std::nullopt},
        {R"({"x":{"image":"inner"}})", "image", true, std::nullopt},
        {R"({"info":"say \"images\"","images" : [ "a\/b\\" ] })", "images", false, "a/b\\"},
        // A repeated key: the last value counts, whatever the earlier ones hold.
        {R"({"images":["a"],"images":["b"]})", "images", false, "b"},
        {R"({"images":["a\/"],"images":["b"]})", "images", false, "b"},
        {R"({"images":["a"],"images":["b\/"]})", "images", false, "b/"},
        {R"({"images":["a"],"images":"b"})", "images", false, std::nullopt},
        {R"({"images":["a"],"images":[7,"b"]})", "images", false, std::nullopt},
        {R"({"images":[],"images":["b","c"],"info":"x"})", "images", false, "b"},
        {R"({"image":"a","image":"b"})", "image", true, "b"},
        {R"({"image":"a","image":null})", "image", true, std::nullopt},
        // Key names with escapes.
        {R"({"im\u0061ges":["a"]})", "images", false, "a"},
        {R"({"images":["a"],"\u0069mages":["b"]})", "images", false, "b"},
        {R"({"im\u0061ges":["a"],"images":["b"]})", "images", false, "b"},
        {R"({"imag\u0065":"a"})", "image", true, "a"},
        {R"({"parameters":{"im\u0061ges":["x"]},"images":["a"]})", "images", false, "a"},
        {R"({"ima\"ges":["x"],"images\/":["y"],"images":["a"]})", "images", false, "a"},
        {R"({"im\qges":["x"],"images":["a"]})", "images", false, std::nullopt},
        {R"({"\ud800":1,"images":["a"]})", "images", false, std::nullopt},
        {R"({"\ud83d\ude00":1,"images":["a"]})", "images", false, "a"},
        // A leading byte-order mark.
        {"\xef\xbb\xbf{\"images\":[\"a\"]}", "images", false, "a"},
        {"\xef\xbb\xbf \n{\"image\":\"a\"}", "image", true, "a"},
        {" \xef\xbb\xbf{\"images\":[\"a\"]}", "images", false, std::nullopt},
        {"\xef\xbb\xbf\xef\xbb\xbf{\"images\":[\"a\"]}", "images", false, std::nullopt},
        {"\xef\xbb{\"images\":[\"a\"]}", "images", false, std::nullopt},
        // The pictures taken and not taken are judged as JSON all the same; the rest is read as a
        // text answer.
        {"{\"images\":[\"a\",\"b\x01\"]}", "images", false, std::nullopt},
        {"{\"images\":[\"a\x01\",\"b\"]}", "images", false, std::nullopt},
        {"{\"images\":[\"a\xe5\x8a\",\"b\"]}", "images", false, "a\xef\xbf\xbd"},
        {R"({"images":["a\u0041"]})", "images", false, "aA"},
        {R"({"images":["a","b\q"]})", "images", false, std::nullopt},
        {R"({"images":["a","b\/c",7,"d"],"info":"x"})", "images", false, "a"},
        {R"({"images":["a","","c",{"d":["e"]},"\u00e9","f"]})", "images", false, "a"},
        {R"({"images":["a","b" "c"]})", "images", false, std::nullopt},
        {R"({"images":["a",,"c"]})", "images", false, std::nullopt},
        {R"({"images":["a","b",]})", "images", false, std::nullopt},
        {R"({"images":["a","b"] "info":"x"})", "images", false, std::nullopt},
        {"{\"images\":[\"pic\"],\"info\":\"cut \xe5\x8a\"}", "images", false, "pic"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer.toStdString());
        EXPECT_EQ(AnswerScanReadings::read(c.answer, c.key, c.single), c.picture) << "the reader";
        EXPECT_EQ(AnswerScanReadings::scanned(c.answer, c.key, c.single), c.picture) << "the scan";
    }
}

// A batch's other pictures are left out of what is read of the rest: they take nothing of its
// limits, however large.
TEST(AnswerScan, aBatchsOtherPicturesTakeNothingOfTheLimits)
{
    const QByteArray picture = QByteArray(1 << 20, 'A');
    const QByteArray answer = R"({"images":[")" + picture + R"(",")" + picture + R"(",")" + picture + R"(",")" + picture
        + R"("],"parameters":{"batch_size":4},"info":"{}"})";
    const auto taken = AnswerScan::textOf(answer, "images", false, {JsonReader::maxDepth, 256 << 10, 1000});
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->size, picture.size());
    EXPECT_EQ(taken->text().data(), answer.constData() + 12) << "the picture was copied";
}

// A batch of empty pictures after the first is passed over in memory that does not grow with
// their number: under a limit of a third of the answer's bytes the picture is found all the same.
// Each of them is a value of the answer, and the limit on values counts them as the reader does.
TEST(AnswerScan, manyEmptyPicturesNotTakenTakeNoMemory_andCountAmongTheValuesAsTheReaderCountsThem)
{
    const int count = 200000;
    const QByteArray answer = R"({"images":["pic")" + QByteArray(R"(,"")").repeated(count) + R"(],"info":"{}"})";
    // The answer, its list, the picture, the empty ones and the info text.
    const qint64 values = count + 4;
    const qint64 memory = answer.size() / 3;
    const auto taken = AnswerScan::textOf(answer, "images", false, {JsonReader::maxDepth, memory, values});
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->text().toByteArray(), "pic");
    EXPECT_FALSE(AnswerScan::textOf(answer, "images", false, {JsonReader::maxDepth, memory, values - 1}));
    EXPECT_TRUE(JsonReader::read(answer, {JsonReader::maxDepth, 0, values - 1}).tooLarge);
    EXPECT_FALSE(JsonReader::read(answer, {JsonReader::maxDepth, 0, values}).value.is_discarded());
}

// The rest of an answer is read to judge its form, within the limits of an answer: many tiny
// values beside the picture would swell it twentyfold.
TEST(AnswerScan, anAnswerWhoseRestSwellsPastItsLimit_holdsNoPicture)
{
    const QByteArray answer = R"({"images":["pic"],"info":[)" + QByteArray("{},").repeated(20000) + "{}]}";
    const QByteArray escaped = R"({"images":["p\/ic"],"info":[)" + QByteArray("{},").repeated(20000) + "{}]}";
    for (const QByteArray &text : {answer, escaped}) {
        EXPECT_FALSE(AnswerScan::textOf(text, "images", false, {JsonReader::maxDepth, 256 << 10, 0}));
        EXPECT_FALSE(AnswerScan::textOf(text, "images", false, {JsonReader::maxDepth, 0, 10000}));
        const auto picture = AnswerScan::textOf(text, "images", false, {JsonReader::maxDepth, 16 << 20, 30000});
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->text().toByteArray(), text == answer ? "pic" : "p/ic");
    }
}

} // namespace
