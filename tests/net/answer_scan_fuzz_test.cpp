// Thousands of damaged engine answers, seeded so that every run reads the same inputs, through the
// scan that takes the picture out of an answer. Whatever came, the scan finds the picture the JSON
// reader finds in the answer read whole, or none where the reader finds none, with or without a
// bound on the answer's values, and within a bound on memory each picture the reader finds there.
// The sanitizer pass runs this under AddressSanitizer and UndefinedBehaviorSanitizer.
#include "answer_scan_readings.h"

#include "support/byte_mutator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>

namespace {

struct ScanSeed {
    const char *answer;
    const char *key;
    bool single;
};

// A batch's answer, an upscale's, and answers with escapes, repeated keys, a byte-order mark, spaces
// and nested values.
const ScanSeed scanSeeds[] = {
    {R"({"images":["iVBORw0KGgo=","aGVsbG8=",""],"parameters":{"images":["x"],"steps":20},"info":"{\"seed\": 42}"})",
     "images", false},
    {R"({"html_info":"<p>done</p>","image":"iVBORw0KGgo="})", "image", true},
    {R"({"im\u0061ges":["a\/b","c"],"images":["d",7,{"e":[]},"f\u00e9"],"info":"x"})", "images", false},
    {"\xef\xbb\xbf {\"image\":\"a\",\"x\":[true,null,-1.5e3],\"imag\\u0065\":\"b\"}", "image", true},
    {R"({"a" : {"b":[1,{"c":"d"}],"e":"f"}, "images":[ "x" ,"y",  "z" ,{"w":null}, "v"],"\u0069mages":["u","t"]})",
     "images", false},
};

QList<QByteArray> scanTokens()
{
    return {"\"", "\\", "\\\"", "\\u0061", "\\ud800", "\\/", "{", "}", "[", "]", ":", ",", "\"\",", ",\"\"",
            "\"images\":", "\"im\\u0061ges\":", "\"image\":", "\xef\xbb\xbf", "\xef", "\xe5\x8a", "\x01", " ", "null"};
}

TEST(AnswerScanFuzz, damagedAnswersGiveThePictureTheReaderFinds)
{
    for (std::uint32_t seed = 1; seed <= 8; ++seed) {
        ByteMutator mutator(seed, scanTokens());
        for (int round = 0; round < 1500; ++round) {
            const ScanSeed &from = scanSeeds[mutator.below(std::size(scanSeeds))];
            const QByteArray answer = mutator.mutate(QByteArray(from.answer));
            SCOPED_TRACE(testing::Message() << "seed " << seed << ", round " << round << ": "
                                            << ByteMutator::shown(answer));
            ASSERT_EQ(AnswerScanReadings::scanned(answer, from.key, from.single),
                      AnswerScanReadings::read(answer, from.key, from.single));
            const qint64 values = 1 + mutator.below(16);
            ASSERT_EQ(AnswerScanReadings::scanned(answer, from.key, from.single, values),
                      AnswerScanReadings::read(answer, from.key, from.single, values))
                << "within " << values << " values";
            // Within a bound on memory the scan may find a picture the reader cannot hold, never
            // another, and it finds each one the reader finds.
            const JsonReader::Limits memory{JsonReader::maxDepth, 1 + mutator.below(8192), 0};
            if (const auto read = AnswerScanReadings::read(answer, from.key, from.single, memory)) {
                ASSERT_EQ(AnswerScanReadings::scanned(answer, from.key, from.single, memory), read)
                    << "within " << memory.memory << " bytes";
            }
        }
    }
}

} // namespace
