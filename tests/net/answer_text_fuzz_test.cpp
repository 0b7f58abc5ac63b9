// Thousands of damaged answers through the repair of their UTF-8, seeded so that every run reads
// the same inputs. Whatever came, the text handed on is well-formed UTF-8 of the size announced
// beforehand (the room is reserved from it), at most three times the bytes, a second repair changes
// nothing, and a well-formed answer is passed on as it came. The JSON read from a repaired answer
// is what the reader makes of the repaired text; masked in place instead, an answer is JSON exactly
// where its repair is. The sanitizer pass runs this under
// AddressSanitizer and UndefinedBehaviorSanitizer.
#include "core/json_reader.h"
#include "net/answer_text.h"

#include "support/byte_mutator.h"

#include <QStringDecoder>

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <iterator>

namespace {

// Backend envelopes and engine answers, with characters of one to four bytes.
const char *const answerSeeds[] = {
    "{\"code\":1,\"msg\":\"登录成功\",\"data\":{\"nickname\":\"画师 🎨\",\"web_url\":\"https://example.test/\"}}",
    "{\"images\":[\"iVBORw0KGgo=\"],\"info\":\"{\\\"seed\\\": 42, \\\"prompt\\\": \\\"café, 猫\\\"}\"}",
    "{\"detail\":[{\"loc\":[\"body\",\"alwayson_scripts\"],\"msg\":\"ControlNet 模型不存在 — ü\"}]}",
    "[\"\xf0\x9f\x98\x80\",\"\xef\xbf\xbd\",\"\xef\xbf\xbe\",\"\xf4\x8f\xbf\xbf\",\"\xc2\x80\",\"\xdf\xbf\"]",
};

QList<QByteArray> answerTokens()
{
    // Leads without their continuations, continuations without a lead, bytes no UTF-8 holds,
    // overlong forms, surrogates, values past U+10FFFF, and whole characters to split.
    return {"\xc2", "\xe5\x8a", "\xf0\x9f\x98", "\x80", "\xbf", "\xc0\xaf", "\xe0\x80\xaf", "\xed\xa0\x80",
            "\xf4\x90\x80\x80", "\xf5", "\xff", "\xfe", "\xe7\x94\xa8", "\xf0\x9f\x98\x80", "\"", "\\u"};
}

bool wellFormed(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    Q_UNUSED(text);
    return !decoder.hasError();
}

TEST(AnswerTextFuzz, damagedAnswersComeOutWellFormedAtTheirAnnouncedSize)
{
    for (std::uint32_t seed = 1; seed <= 8; ++seed) {
        ByteMutator mutator(seed, answerTokens());
        for (int round = 0; round < 600; ++round) {
            const char *seedText = answerSeeds[mutator.below(std::size(answerSeeds))];
            const QByteArray bytes = mutator.mutate(QByteArray(seedText));
            SCOPED_TRACE(testing::Message() << "seed " << seed << ", round " << round << ": "
                                            << ByteMutator::shown(bytes));

            const QByteArray text = AnswerText::repaired(bytes);
            ASSERT_TRUE(wellFormed(text));
            ASSERT_EQ(AnswerText::repairedSize(bytes), text.size());
            ASSERT_LE(text.size(), 3 * bytes.size());
            ASSERT_EQ(AnswerText::repaired(text), text) << "a second repair changes nothing";
            if (wellFormed(bytes)) {
                ASSERT_EQ(text, bytes) << "well-formed text is passed on as it came";
            }

            const JsonReader::Reading read = AnswerText::readJsonNow(bytes, 1 << 20);
            const JsonReader::Reading direct = JsonReader::read(text, {});
            ASSERT_EQ(read.value.is_discarded(), direct.value.is_discarded()) << read.error.toStdString();
            if (!read.value.is_discarded()) {
                ASSERT_EQ(read.value, direct.value);
            }

            // Masked in place, the text keeps its size, and is JSON exactly where its repair is.
            QByteArray masked = bytes;
            AnswerText::maskMalformed(std::span<char>(masked.data(), std::size_t(masked.size())), '?');
            ASSERT_TRUE(wellFormed(masked));
            ASSERT_EQ(masked.size(), bytes.size());
            if (wellFormed(bytes)) {
                ASSERT_EQ(masked, bytes);
            }
            ASSERT_EQ(JsonReader::read(masked, {}).value.is_discarded(), direct.value.is_discarded());
        }
    }
}

} // namespace
