// Thousands of damaged texts and CBOR values through the one reader of outside JSON, seeded so that
// every run reads the same inputs. Each is read as the JSON library's own parser reads it, or
// refused with a reason: the reader may differ from it only by refusing what nests too deep and
// CBOR texts that are not UTF-8. None may crash the reader or make it hold more than the input's
// worth; the sanitizer pass runs this under AddressSanitizer and UndefinedBehaviorSanitizer. Read
// under a memory limit, each is read as without one or refused for its size, and the heap the
// reading took stays within the limit.
#include "core/json.h"
#include "core/json_reader.h"

#include "heap_watch.h"
#include "support/byte_mutator.h"

#include <QList>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

enum class Encoding { Text, Cbor };

// What the program reads from peers and files: envelopes, lists of records, every kind of number
// at its edges, escapes, surrogate pairs and UTF-8, nesting.
const char *const jsonFuzzSeeds[] = {
    R"({"code":0,"msg":"成功","data":{"list":[{"id":1,"name":"风景","url":"https://cdn.example/a.png","w":1024,"h":768.5,"tags":["a","b"]}],"total":-12,"next":null}})",
    R"([0,-0,1,-1,0.5,-1.5e-300,1E+308,4294967296,18446744073709551615,-9223372036854775808,true,false,null])",
    R"({"s":"tab\tquote\"back\\slash\/e\u00e9 smile\ud83d\ude00 nul\u0000 ","e":"","o":{},"a":[]})",
    R"([[[[{"a":[[{"b":[{"c":{"d":[1,[2,[3]]]}}]}]]}]]]])",
    R"({"images":["iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg=="],"parameters":{"steps":20,"cfg_scale":7.0,"seed":-1},"info":"{\"seed\": 42}"})",
    "  {\"spaced\" : [ 1 , 2 ] ,\n\t\"out\" : true }\r\n",
};

// Bytes that mean something to a JSON or CBOR reader, and nesting past the limit.
QList<QByteArray> jsonFuzzTokens()
{
    QList<QByteArray> tokens = {
        "\"", "\\", "\\u", "\\ud800", "\\udc00", "{", "}", "[", "]", ":", ",", "-", ".", "e", "E+", "0", "9",
        "1e999", "-1e-999", "18446744073709551616", "null", "tru", "\xc3", "\xe2\x82", "\xf0\x9f\x98", "\xff",
        QByteArray(1, '\0'), "/*", "\x01"};
    tokens.append(QByteArray(JsonReader::maxDepth + 2, '['));
    return tokens;
}

QList<QByteArray> cborFuzzTokens()
{
    QList<QByteArray> tokens;
    // Lengths and values that take 1, 2, 4 and 8 more bytes, indefinite lengths and their end,
    // tags, simple values, half, single and double floats, and item counts no input can hold.
    for (const char *hex : {"18", "19", "1a", "1b", "5f", "7f", "9f", "bf", "ff", "c0", "d8", "f7", "f8", "f9", "fa",
                            "fb", "9bffffffffffffffff", "bb7fffffffffffffff", "7b0000000100000000",
                            "5bffffffffffffffff", "f97c00", "f97e00", "fb7ff0000000000000", "3bffffffffffffffff"})
        tokens.append(QByteArray::fromHex(hex));
    tokens.append(QByteArray(JsonReader::maxDepth + 2, char(0x81)));
    return tokens;
}

QByteArray encoded(const char *text, Encoding encoding)
{
    if (encoding == Encoding::Text)
        return QByteArray(text);
    const std::vector<std::uint8_t> cbor = Json::to_cbor(Json::parse(text));
    return QByteArray(reinterpret_cast<const char *>(cbor.data()), static_cast<qsizetype>(cbor.size()));
}

Json readWithReader(const QByteArray &input, Encoding encoding, QString *error)
{
    return encoding == Encoding::Text ? JsonReader::parse(input, error) : JsonReader::parseCbor(input, error);
}

// The JSON library's own reading, without a nesting limit: discarded when it refuses.
Json readWithLibrary(const QByteArray &input, Encoding encoding)
{
    try {
        if (encoding == Encoding::Text)
            return Json::parse(input.begin(), input.end(), nullptr, false);
        return Json::from_cbor(input.begin(), input.end(), true, false);
    } catch (const std::exception &) {
        // A CBOR count larger than any container is thrown whatever the parser is told.
        return Json(Json::value_t::discarded);
    }
}

int nesting(const Json &value)
{
    int deepest = 0;
    if (value.is_structured()) {
        for (const Json &item : value)
            deepest = std::max(deepest, nesting(item));
        return deepest + 1;
    }
    return 0;
}

// Every value and text byte of the value: what reading it made the program hold.
qsizetype heldSize(const Json &value)
{
    qsizetype size = 1;
    if (value.is_string())
        size += static_cast<qsizetype>(value.get_ref<const std::string &>().size());
    if (value.is_binary())
        size += static_cast<qsizetype>(value.get_binary().size());
    if (value.is_object()) {
        for (const auto &[key, item] : value.items())
            size += static_cast<qsizetype>(key.size()) + heldSize(item);
    } else if (value.is_array()) {
        for (const Json &item : value)
            size += heldSize(item);
    }
    return size;
}

// Reads one input and holds the reader to the library and to its own promises.
void expectReadLikeTheLibrary(const QByteArray &input, Encoding encoding)
{
    QString error;
    const Json value = readWithReader(input, encoding, &error);
    const Json reference = readWithLibrary(input, encoding);
    if (value.is_discarded()) {
        EXPECT_FALSE(error.isEmpty()) << "refused without a reason";
        // What the library takes, the reader refuses only for its nesting, or for a CBOR text that
        // is not UTF-8, which could not be written out as JSON.
        if (!reference.is_discarded()) {
            if (error.contains(QLatin1String("deeper"))) {
                EXPECT_GT(nesting(reference), JsonReader::maxDepth);
            } else {
                EXPECT_EQ(error, QStringLiteral("a text is not UTF-8"));
                EXPECT_ANY_THROW(static_cast<void>(reference.dump()));
            }
        }
        return;
    }
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    ASSERT_FALSE(reference.is_discarded()) << "taken, though the library refuses it";
    // Compared as CBOR: a real that is not a number equals nothing, itself included.
    EXPECT_EQ(Json::to_cbor(value), Json::to_cbor(reference));
    EXPECT_NO_THROW(static_cast<void>(value.dump())) << "taken, but cannot be written out as JSON";
    EXPECT_LE(nesting(value), JsonReader::maxDepth);
    // Every value and every byte of a text comes from at least one byte of the input.
    EXPECT_LE(heldSize(value), input.size());
}

void fuzzReader(Encoding encoding, std::uint32_t seed, int rounds)
{
    ByteMutator mutator(seed, encoding == Encoding::Text ? jsonFuzzTokens() : cborFuzzTokens());
    QList<QByteArray> seeds;
    for (const char *text : jsonFuzzSeeds)
        seeds.append(encoded(text, encoding));
    for (const QByteArray &valid : seeds) {
        SCOPED_TRACE(ByteMutator::shown(valid));
        QString error;
        ASSERT_FALSE(readWithReader(valid, encoding, &error).is_discarded()) << error.toStdString();
    }
    for (int round = 0; round < rounds; ++round) {
        // Now and then a damaged input is damaged further, as a reader meets on a long bad stream.
        QByteArray input = seeds.at(mutator.below(seeds.size()));
        for (qsizetype again = mutator.below(3); again >= 0; --again)
            input = mutator.mutate(input);
        SCOPED_TRACE("seed " + std::to_string(seed) + ", round " + std::to_string(round) + ": "
                     + ByteMutator::shown(input));
        expectReadLikeTheLibrary(input, encoding);
        if (testing::Test::HasFailure())
            return;
    }
}

// The heap a reading took at its most, the value it leaves included.
struct Measured {
    JsonReader::Reading reading;
    qint64 heap = 0;
};

Measured readMeasured(const QByteArray &input, Encoding encoding, qint64 limit)
{
    const JsonReader::Limits limits{JsonReader::maxDepth, limit};
    HeapWatch::resetPeak();
    const qint64 before = HeapWatch::held();
    Measured measured;
    measured.reading = encoding == Encoding::Text ? JsonReader::read(input, limits) : JsonReader::readCbor(input, limits);
    measured.heap = HeapWatch::peak() - before;
    return measured;
}

// Reads one input under a limit somewhere between nothing and a hundred times its size, and once
// more without one.
void expectReadWithinTheLimit(ByteMutator &mutator, const QByteArray &input, Encoding encoding)
{
    const qint64 limit = 1 + mutator.below(100 * input.size() + 4096);
    const Measured limited = readMeasured(input, encoding, limit);
    const JsonReader::Reading unlimited =
        encoding == Encoding::Text ? JsonReader::read(input, {}) : JsonReader::readCbor(input, {});
    SCOPED_TRACE("limit " + std::to_string(limit) + ", heap " + std::to_string(limited.heap));
    EXPECT_FALSE(unlimited.tooLarge);
    if (!limited.reading.value.is_discarded()) {
        EXPECT_TRUE(limited.reading.error.isEmpty());
        ASSERT_FALSE(unlimited.value.is_discarded()) << "taken only under a limit";
        EXPECT_EQ(Json::to_cbor(limited.reading.value), Json::to_cbor(unlimited.value));
        EXPECT_LE(limited.heap, limit);
        // More room never refuses what less took.
        EXPECT_FALSE(readMeasured(input, encoding, 2 * limit).reading.value.is_discarded());
        return;
    }
    EXPECT_FALSE(limited.reading.error.isEmpty());
    if (limited.reading.tooLarge) {
        EXPECT_TRUE(limited.reading.error.contains(QLatin1String("values would take more than")))
            << limited.reading.error.toStdString();
        EXPECT_LE(limited.heap, limit);
        return;
    }
    // Refused for its form, as without a limit; the library's message of a token it refuses quotes
    // the token, besides what the limit counts.
    ASSERT_TRUE(unlimited.value.is_discarded()) << limited.reading.error.toStdString();
    EXPECT_LE(limited.heap, limit + 8 * input.size() + 4096);
}

void fuzzReaderUnderLimits(Encoding encoding, std::uint32_t seed, int rounds)
{
    ByteMutator mutator(seed, encoding == Encoding::Text ? jsonFuzzTokens() : cborFuzzTokens());
    QList<QByteArray> seeds;
    for (const char *text : jsonFuzzSeeds)
        seeds.append(encoded(text, encoding));
    // Many small values, many keys, long texts: what makes a value outgrow its text.
    seeds.append(encoded(("[" + QByteArray("{},").repeated(300) + "\"\"," + QByteArray("0,").repeated(300) + "{}]").constData(), encoding));
    seeds.append(encoded(("{" + QByteArray("\"k\":1,\"key-of-some-length\":[],").repeated(20) + "\"e\":\"" + QByteArray(2000, 'x') + "\"}").constData(), encoding));
    for (int round = 0; round < rounds; ++round) {
        QByteArray input = seeds.at(mutator.below(seeds.size()));
        for (qsizetype again = mutator.below(3); again > 0; --again)
            input = mutator.mutate(input);
        SCOPED_TRACE("seed " + std::to_string(seed) + ", round " + std::to_string(round) + ": "
                     + ByteMutator::shown(input));
        expectReadWithinTheLimit(mutator, input, encoding);
        if (testing::Test::HasFailure())
            return;
    }
}

} // namespace

TEST(JsonReaderFuzz, damagedTexts_areReadAsTheLibraryReadsThemOrRefusedWithAReason)
{
    fuzzReader(Encoding::Text, 20240601, 4000);
}

TEST(JsonReaderFuzz, damagedCbor_isReadAsTheLibraryReadsItOrRefusedWithAReason)
{
    fuzzReader(Encoding::Cbor, 20240602, 4000);
}

TEST(JsonReaderFuzz, everyCutOfAWholeDocument_isRefused)
{
    // CBOR items and JSON arrays and objects say where they end: no part of one is a whole value.
    for (const Encoding encoding : {Encoding::Text, Encoding::Cbor}) {
        for (const char *text : jsonFuzzSeeds) {
            QByteArray whole = encoded(text, encoding);
            if (encoding == Encoding::Text) {
                whole = whole.trimmed();
                if (!whole.startsWith('{') && !whole.startsWith('['))
                    continue;
            }
            for (qsizetype size = 0; size < whole.size(); ++size) {
                SCOPED_TRACE(ByteMutator::shown(whole.left(size)));
                QString error;
                EXPECT_TRUE(readWithReader(whole.left(size), encoding, &error).is_discarded());
                EXPECT_FALSE(error.isEmpty());
            }
        }
    }
}

TEST(JsonReaderFuzz, textsUnderAMemoryLimit_areReadWholeOrRefusedForTheirSize_withinTheLimit)
{
    fuzzReaderUnderLimits(Encoding::Text, 20240603, 4000);
}

TEST(JsonReaderFuzz, cborUnderAMemoryLimit_isReadWholeOrRefusedForItsSize_withinTheLimit)
{
    fuzzReaderUnderLimits(Encoding::Cbor, 20240604, 4000);
}
