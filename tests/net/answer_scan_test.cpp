// The picture's text taken out of an engine's answer in place, held to the JSON reader: the same
// text found, the same answers refused, within the answer's limits.
#include "net/answer_scan.h"

#include "core/cancel_flag.h"
#include "core/json_reader.h"
#include "net/net_settings.h"

#include "answer_scan_readings.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <thread>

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
        {R"({"\udc00":1,"images":["a"]})", "images", false, std::nullopt},
        {R"({"\u0069\u006D\u0061\u0067\u0065\u0073":["a"],"images\u0000":["b"],"imag\u00e9s":["c"]})", "images",
         false, "a"},
        {R"({"images":["a"],"im\u0061ges\\":["b"],"im\u0061ge":["c"],"\/images":["d"]})", "images", false, "a"},
        {R"({"im\u0061ges":["a"],"im\u061gges":["b"]})", "images", false, std::nullopt},
        {R"({"im\u0061ges":["a"],"im\u0061ges)", "images", false, std::nullopt},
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
        {R"({"images":[ "a" , "b" ,"c"  ,7, "d","e"],"x":{"images":["y"],"k":[1,{"images":"z"}]},"info":"x"})",
         "images", false, "a"},
        {R"({"images":["a","b" "c","d"]})", "images", false, std::nullopt},
        {R"({"images":[7,"b","c"],"images":["d","e"]})", "images", false, "d"},
        {R"({"images":["a","b"],"images":[7,"c"]})", "images", false, std::nullopt},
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

// A picture's text that is not plain base64 (escapes, bytes above ASCII, malformed UTF-8) and
// malformed UTF-8 beside the picture are read as the reader reads the answer as text: the scan
// finds the same picture within the least memory the reader takes the answer in, though it holds
// the answer besides.
TEST(AnswerScan, aPictureWithWhatBase64NeverHolds_isFoundWithinTheLeastMemoryTheReaderTakesTheAnswerIn)
{
    const QByteArray plain(20000, 'A');
    // `plain` with `odd` at its middle.
    const auto with = [&](const QByteArray &odd) {
        QByteArray picture = plain;
        return picture.insert(picture.size() / 2, odd);
    };
    struct Case {
        const char *what;
        QByteArray answer;
        bool single;
    };
    const Case cases[] = {
        {"a stray byte above ASCII", R"({"images":[")" + with("\x80") + R"("],"info":"{}"})", false},
        {"a sequence cut short", R"({"images":[")" + with("\xe5\x8a") + R"("],"info":"{}"})", false},
        {"a character above ASCII", R"({"images":[")" + with("\xc3\xa9") + R"("],"info":"{}"})", false},
        {"escapes", R"({"images":[")" + with(R"(\/\u00e9\ud83d\ude00\u0000\n)") + R"("],"info":"{}"})", false},
        {"a stray byte in the single picture", R"({"html_info":"<p></p>","image":")" + with("\xff") + R"("})", true},
        {"a stray byte in the first of a batch",
         R"({"images":[")" + with("\x80") + R"(",")" + plain + R"(",")" + plain + R"("],"info":"{}"})", false},
        {"a stray byte beside the picture", R"({"images":[")" + plain + R"("],"info":")" + with("\xff") + R"("})", false},
        {"stray bytes far apart beside the picture",
         R"({"images":[")" + plain + R"("],"info":")" + with("\xff") + with("\xfe") + R"("})", false},
        {"stray bytes on both sides",
         R"({"info":")" + with("\xc0\xc1") + R"(","images":[")" + with("\xf5") + R"(", ")" + QByteArray("\xfe")
             + R"("]})",
         false},
    };
    const char *key[] = {"images", "image"};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const auto readWithin = [&](qint64 memory) {
            return AnswerScanReadings::read(c.answer, key[c.single], c.single, {JsonReader::maxDepth, memory, 0});
        };
        // The reader takes the answer within enough memory and refuses it within none: the least
        // memory between, as more never makes it refuse.
        qint64 refused = 1;
        qint64 taken = qint64(64) << 20;
        ASSERT_TRUE(readWithin(taken));
        while (taken - refused > 1) {
            const qint64 middle = refused + (taken - refused) / 2;
            (readWithin(middle) ? taken : refused) = middle;
        }
        const std::optional<std::string> picture = readWithin(taken);
        EXPECT_EQ(AnswerScanReadings::scanned(c.answer, key[c.single], c.single, {JsonReader::maxDepth, taken, 0}), picture)
            << "within " << taken << " bytes";

        // An answer its caller holds too is copied before anything in it is masked: the caller's
        // stays as it came.
        const QByteArray held = c.answer;
        const std::optional<AnswerScan::Text> shared = AnswerScan::textOf(held, key[c.single], c.single);
        ASSERT_TRUE(shared);
        EXPECT_EQ(shared->text().toByteArray().toStdString(), picture);
        EXPECT_TRUE(held == c.answer && held.constData() == c.answer.constData());
    }
}

// A hostile answer of about `bytes` whose members are named with escapes, its picture at the end:
// each named "\u0061" (the reader holds one member, replaced each time), or each a list under
// "im\u0061ges" (the picture's key, so that each takes the place of the one before).
QByteArray escapedNamesAnswer(qint64 bytes, bool pictureKeys)
{
    const QByteArray member = pictureKeys ? R"("im\u0061ges":["p"],)" : R"("\u0061":"",)";
    return "{" + member.repeated(int(bytes / member.size())) + R"("images":["pic"]})";
}

// How many times `work` looks at the cancel flag of `limits`.
qint64 looksOf(JsonReader::Limits limits, const std::function<void(const JsonReader::Limits &)> &work)
{
    auto flag = std::make_shared<CancelFlag>();
    limits.cancel = flag;
    work(limits);
    return flag->looks();
}

// Answers a hostile service may send, far past any picture's size, read under an answer's limits:
// the scan finds what the reader finds, passes no further into the answer than the reader reads,
// and looks at the cancel flag as often as the reader while it passes it (once every 16 KB).
// What the scan passes shows in its looks at the flag: cut short of its end, so that no rest is
// left for the reader to read, the answer is refused both ways, the scan having looked as many
// times as the reader.
TEST(AnswerScan, hugeHostileAnswers_findWhatTheReaderFinds_andAreScannedNoFurtherThanItReads)
{
    const qint64 spaces = 100000000;
    struct Row {
        const char *what;
        std::function<QByteArray()> answer;
        std::function<std::optional<std::string>()> picture;
    };
    const auto none = [] { return std::optional<std::string>(); };
    const auto pic = [] { return std::optional<std::string>("pic"); };
    // The reader takes a text of 100 MB within an answer's limits: a picture that is not plain
    // base64 is read by the reader's rules, not refused.
    const qint64 pictureBytes = 100000000;
    const auto oddPicture = [&](const char *odd) {
        std::string picture(std::size_t(pictureBytes), 'A');
        picture.replace(picture.size() / 2, std::strlen(odd), odd);
        return picture;
    };
    const Row rows[] = {
        // Both are past the limit on values a million values in.
        {"120 MB of members named \\u0061", [] { return escapedNamesAnswer(qint64(120) << 20, false); }, none},
        {"5 million repeated keys im\\u0061ges", [] { return escapedNamesAnswer(5000000 * qint64(19), true); }, none},
        {"100 MB of spaces before the key", [&] { return "{" + QByteArray(spaces, ' ') + R"("images":["pic"]})"; }, pic},
        {"100 MB of spaces inside the list", [&] { return R"({"images":[)" + QByteArray(spaces, ' ') + R"("pic","b"]})"; },
         pic},
        {"a 100 MB picture with a stray byte above ASCII",
         [&] { return R"({"images":[")" + QByteArray::fromStdString(oddPicture("\x80")) + R"("],"info":"{}"})"; },
         [&] {
             return std::optional<std::string>(oddPicture("\x80").replace(std::size_t(pictureBytes / 2), 1, "\xef\xbf\xbd"));
         }},
    };
    // A mismatch shows the sizes: a picture's text is too long to print.
    const auto sizeOf = [](const std::optional<std::string> &text) { return text ? qint64(text->size()) : -1; };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        const QByteArray answer = row.answer();
        const JsonReader::Limits limits = NetSettings::answerLimits(NetSettings::maxReplyBytes(), answer.size());
        {
            const std::optional<std::string> expected = row.picture();
            const std::optional<std::string> read = AnswerScanReadings::read(answer, "images", false, limits);
            EXPECT_TRUE(read == expected) << "the reader: " << sizeOf(read) << " bytes, not " << sizeOf(expected);
            const std::optional<std::string> scanned = AnswerScanReadings::scanned(answer, "images", false, limits);
            EXPECT_TRUE(scanned == expected) << "the scan: " << sizeOf(scanned) << " bytes, not " << sizeOf(expected);
        }

        const QByteArray cut = QByteArray::fromRawData(answer.constData(), answer.size() - 1);
        const qint64 readerLooks = looksOf(limits, [&](const JsonReader::Limits &watched) {
            EXPECT_FALSE(AnswerScanReadings::read(cut, "images", false, watched));
        });
        const qint64 scanLooks = looksOf(limits, [&](const JsonReader::Limits &watched) {
            EXPECT_FALSE(AnswerScanReadings::scanned(cut, "images", false, watched));
        });
        EXPECT_GE(scanLooks, readerLooks * 9 / 10);
        EXPECT_LE(scanLooks, readerLooks * 11 / 10 + 2);
    }
}

// A cancel raised from another thread while the scan passes a hostile answer ends it at its next
// look at the flag, 16 KB on at most, whatever the answer's members, and in each pass over a
// picture's text that is not plain base64 or over the rest's malformed UTF-8. The hostile answers
// are cut short of their end and the bound on values lifted, so that uncancelled the scan would
// pass all of them.
TEST(AnswerScan, aCancelFromAnotherThreadEndsTheScanAtItsNextLook)
{
    // Looks at the flag while the scan passes so many bytes once.
    const auto looksOver = [](qint64 bytes) { return bytes / JsonReader::cancelCheckBytes; };
    const qint64 textBytes = qint64(64) << 20;
    const auto oddText = [&] { return QByteArray(textBytes / 2, 'A') + "\x80" + QByteArray(textBytes / 2, 'A'); };
    const auto oddPicture = [&] { return R"({"images":[")" + oddText() + R"("],"info":"{}"})"; };
    const struct {
        const char *what;
        std::function<QByteArray()> answer;
        // Cancelled once the scan has looked at the flag this often.
        qint64 looks;
    } rows[] = {
        {"members named \\u0061", [] { return escapedNamesAnswer(qint64(120) << 20, false).chopped(1); }, 2},
        {"repeated keys im\\u0061ges", [] { return escapedNamesAnswer(qint64(120) << 20, true).chopped(1); }, 2},
        {"a picture with a stray byte, in its measure", oddPicture, looksOver(textBytes) + 2},
        {"a picture with a stray byte, as it is read out", oddPicture, 2 * looksOver(textBytes) + 2},
        {"a stray byte beside the picture, as it is masked",
         [&] { return R"({"images":["pic"],"info":")" + oddText() + R"("})"; }, looksOver(textBytes) + 2},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        const QByteArray answer = row.answer();
        JsonReader::Limits limits = NetSettings::answerLimits(NetSettings::maxReplyBytes(), answer.size());
        limits.values = 0;
        auto flag = std::make_shared<CancelFlag>();
        limits.cancel = flag;
        std::atomic<bool> ended = false;
        // Cancels once the scan has looked at the flag that often; the looks counted after.
        qint64 looksAfterCancel = -1;
        std::thread canceller([&] {
            while (!ended && flag->looks() < row.looks)
                std::this_thread::yield();
            if (ended)
                return;
            flag->cancel(QStringLiteral("the test"));
            looksAfterCancel = flag->looks();
        });
        EXPECT_FALSE(AnswerScan::textOf(answer, "images", false, limits));
        ended = true;
        canceller.join();
        ASSERT_GE(looksAfterCancel, 2) << "the scan passed the answer without a look at the flag";
        EXPECT_LE(flag->looks() - looksAfterCancel, 1) << "the scan ran on after the cancel";
    }
}

} // namespace
