// The one reader of outside JSON: what it takes, and the nesting it refuses before a walk over
// the value could run out of stack.
#include "core/cancel_flag.h"
#include "core/json.h"
#include "core/json_file.h"
#include "core/json_reader.h"
#include "support/hash_collisions.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// `levels` arrays inside each other around a 1, in text or in CBOR.
QByteArray nestedText(int levels)
{
    return QByteArray(levels, '[') + '1' + QByteArray(levels, ']');
}

QByteArray nestedCbor(int levels)
{
    return QByteArray(levels, char(0x81)) + char(0x01);
}

} // namespace

TEST(JsonReader, takesEveryNestingUpToTheLimitAndRefusesOneLevelMore)
{
    struct Case {
        const char *what;
        QByteArray text;
        bool taken;
    };
    const int limit = JsonReader::maxDepth;
    const Case cases[] = {
        {"arrays at the limit", nestedText(limit), true},
        {"arrays one past it", nestedText(limit + 1), false},
        {"objects and arrays mixed, at the limit",
         QByteArray("{\"a\":").repeated(limit / 2) + QByteArray("[").repeated(limit / 2) + "null"
             + QByteArray("]").repeated(limit / 2) + QByteArray("}").repeated(limit / 2),
         true},
        {"objects one past it", QByteArray("{\"a\":").repeated(limit + 1) + "1" + QByteArray("}").repeated(limit + 1),
         false},
        {"a hundred thousand levels", nestedText(100000), false},
        {"an unclosed hundred thousand", QByteArray(100000, '['), false},
        {"brackets inside a text are no nesting", "[\"" + QByteArray(1000, '[') + "\"]", true},
        {"many values side by side are no nesting", "[" + QByteArray("[1],").repeated(10000) + "[1]]", true},
        {"a scalar", "42", true},
        {"a value and more", "{} {}", false},
        {"not JSON", "{\"a\":", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QString error;
        const Json value = JsonReader::parse(c.text, &error);
        EXPECT_EQ(!value.is_discarded(), c.taken);
        EXPECT_EQ(error.isEmpty(), c.taken) << error.toStdString();
    }

    QString error;
    EXPECT_TRUE(JsonReader::parse(nestedText(limit + 1), &error).is_discarded());
    EXPECT_EQ(error, QStringLiteral("the value nests deeper than 128 levels"));
    // What it takes is the value the text holds, keys in their order.
    EXPECT_EQ(JsonReader::parse(R"({"b":1.0,"a":[1,"x",null]})").dump(), R"({"b":1.0,"a":[1,"x",null]})");
}

TEST(JsonReader, cborHasTheSameLimit)
{
    EXPECT_EQ(JsonReader::parseCbor(nestedCbor(JsonReader::maxDepth)).dump(),
              nestedText(JsonReader::maxDepth).toStdString());
    EXPECT_TRUE(JsonReader::parseCbor(nestedCbor(JsonReader::maxDepth + 1)).is_discarded());
    EXPECT_TRUE(JsonReader::parseCbor(nestedCbor(1000000)).is_discarded());
    // A caller that wraps values in levels of its own asks for more.
    EXPECT_FALSE(JsonReader::parseCbor(nestedCbor(JsonReader::maxDepth + 8), nullptr, JsonReader::maxDepth + 8)
                     .is_discarded());
    // An array that says it holds more items than any container can.
    QString error;
    EXPECT_TRUE(JsonReader::parseCbor(QByteArray::fromHex("9bffffffffffffffff"), &error).is_discarded());
    EXPECT_FALSE(error.isEmpty());
}

TEST(JsonReader, cborTextsThatAreNotUtf8_areRefusedAsInJsonText)
{
    struct Case {
        const char *what;
        const char *hex;
        bool taken;
    };
    const Case cases[] = {
        {"é and 世", "a1616165c3a9e4b896", true},
        {"a stray byte", "a1616161ff", false},
        {"a key with a stray byte", "a161ff01", false},
        {"an overlong slash", "a1616162c0af", false},
        {"a surrogate half", "a1616163eda080", false},
        {"a character split across the chunks of a text", "a161617f61c361a9ff", true},
        {"a byte string holds any bytes", "a1616141ff", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QString error;
        const Json value = JsonReader::parseCbor(QByteArray::fromHex(c.hex), &error);
        EXPECT_EQ(!value.is_discarded(), c.taken) << error.toStdString();
        if (value.is_discarded()) {
            EXPECT_EQ(error, QStringLiteral("a text is not UTF-8"));
            continue;
        }
        // What is taken can be written out as JSON again.
        EXPECT_NO_THROW(static_cast<void>(value.dump()));
    }
    // The same bytes in JSON text are refused by the text reader itself.
    EXPECT_TRUE(JsonReader::parse("{\"a\":\"\xff\"}").is_discarded());
}

// A text of many tiny values takes twenty and more times its size once read; a long text about five
// times its length while it is read. A limit refuses the first value past it, with the reason.
TEST(JsonReader, aMemoryLimitRefusesTheValuesPastIt_andTakesThemWithRoom)
{
    const qint64 MB = qint64(1) << 20;
    const auto arrayOf = [](const QByteArray &value, int count) {
        return "[" + (value + ",").repeated(count - 1) + value + "]";
    };
    QByteArray manyKeys = "{";
    for (int i = 0; i < 100000; ++i)
        manyKeys += "\"key" + QByteArray::number(i) + "\":" + QByteArray::number(i) + ",";
    manyKeys += "\"last\":0}";
    const Json picture{{"images", {std::string(4 << 20, 'A')}}};
    const std::vector<std::uint8_t> pictureCbor = Json::to_cbor(picture);

    struct Case {
        const char *what;
        QByteArray input;
        bool cbor;
        qint64 refusedUnder;
        qint64 takenUnder;
    };
    const Case cases[] = {
        {"100,000 empty objects", arrayOf("{}", 100000), false, 1 * MB, 16 * MB},
        {"100,000 empty texts", arrayOf("\"\"", 100000), false, 1 * MB, 16 * MB},
        {"100,000 numbers", arrayOf("0", 100000), false, 1 * MB, 16 * MB},
        {"an object of 100,000 keys", manyKeys, false, 4 * MB, 64 * MB},
        {"a text of 4 MB", QByteArray::fromStdString(picture.dump()), false, 12 * MB, 21 * MB},
        {"a text of 4 MB in CBOR",
         QByteArray(reinterpret_cast<const char *>(pictureCbor.data()), qsizetype(pictureCbor.size())), true, 12 * MB,
         21 * MB},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const auto read = [&](qint64 limit) {
            const JsonReader::Limits limits{JsonReader::maxDepth, limit};
            return c.cbor ? JsonReader::readCbor(c.input, limits) : JsonReader::read(c.input, limits);
        };
        const JsonReader::Reading refused = read(c.refusedUnder);
        EXPECT_TRUE(refused.value.is_discarded());
        EXPECT_TRUE(refused.tooLarge);
        EXPECT_EQ(refused.error, QStringLiteral("its values would take more than %1 MB").arg(c.refusedUnder / MB));

        const JsonReader::Reading taken = read(c.takenUnder);
        ASSERT_FALSE(taken.value.is_discarded()) << taken.error.toStdString();
        EXPECT_FALSE(taken.tooLarge);
        EXPECT_EQ(taken.value.dump(), c.cbor ? picture.dump() : c.input.toStdString());
        EXPECT_TRUE(read(0).value == taken.value) << "no limit at all";
    }
    // The values are counted too, arrays and objects among them.
    const JsonReader::Reading tooMany = JsonReader::read(R"([1,{"a":2}])", {JsonReader::maxDepth, 0, 3});
    EXPECT_TRUE(tooMany.value.is_discarded());
    EXPECT_TRUE(tooMany.tooLarge);
    EXPECT_EQ(tooMany.error, QStringLiteral("it holds more than 3 values"));
    EXPECT_EQ(JsonReader::read(R"([1,{"a":2}])", {JsonReader::maxDepth, 0, 4}).value.dump(), R"([1,{"a":2}])");

    // A text that is not JSON is refused for its form, whatever the room.
    const JsonReader::Reading malformed = JsonReader::read("[1,2", {JsonReader::maxDepth, MB});
    EXPECT_TRUE(malformed.value.is_discarded());
    EXPECT_FALSE(malformed.tooLarge);
    EXPECT_FALSE(malformed.error.isEmpty());
}

// A text read with runs of it left out reads as the text without them, within the limits of that
// shorter text: a token runs on across a gap, and what a gap holds takes none of the room.
// A file still being written reads as nothing at all: a null text, which points nowhere, is no
// gap at its own start.
TEST(JsonReader, aNullOrEmptyTextIsRefused_withAndWithoutACancelFlag)
{
    for (const bool cancellable : {false, true}) {
        JsonReader::Limits limits = JsonReader::textLimits(0);
        if (cancellable)
            limits.cancel = std::make_shared<CancelFlag>();
        for (const QByteArray &text : {QByteArray(), QByteArray("")}) {
            const JsonReader::Reading reading = JsonReader::read(text, limits);
            EXPECT_TRUE(reading.value.is_discarded() || reading.value.is_null()) << "cancellable " << cancellable;
            EXPECT_FALSE(reading.error.isEmpty()) << "cancellable " << cancellable << ", null " << text.isNull();
        }
    }
}

TEST(JsonReader, aTextWithGapsReadsAsTheTextWithoutThem_withinTheLimitsOfThatText)
{
    const qint64 MB = qint64(1) << 20;
    const QByteArray filler(8 * MB, ' ');
    struct Case {
        const char *what;
        QByteArray text;
        std::vector<JsonReader::Gap> gaps;
        qint64 memory;
        qint64 values;
        std::optional<std::string> read;
    };
    const Case cases[] = {
        {"elements left out", R"([1,"drop",2,"and this",3])", {{2, 7}, {11, 11}}, 0, 0, "[1,2,3]"},
        {"a text joined across a gap", R"(["ab","cd"])", {{4, 3}}, 0, 0, R"(["abcd"])"},
        {"a gap that joins two numbers", "[1,2]", {{2, 1}}, 0, 0, "[12]"},
        {"a gap that leaves a malformed text", R"({"a":1,"b":2})", {{6, 1}}, 0, 0, std::nullopt},
        {"8 MB of text in a gap, under 1 MB", R"(["a)" + filler + R"(b"])", {{3, filler.size()}}, MB, 0, R"(["ab"])"},
        {"8 MB of spaces in a gap, under 1 MB", "[" + filler + "1]", {{1, filler.size()}}, MB, 0, "[1]"},
        {"the same spaces read, under 1 MB", "[" + filler + "1]", {}, MB, 0, std::nullopt},
        {"values in a gap are not counted", R"([1,2,3,4])", {{2, 4}}, 0, 3, "[1,4]"},
        {"values out of the gaps are", R"([1,2,3,4])", {{2, 2}}, 0, 3, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const JsonReader::Reading reading = JsonReader::read(c.text, {JsonReader::maxDepth, c.memory, c.values}, c.gaps);
        EXPECT_EQ(reading.value.is_discarded() ? std::nullopt : std::optional(reading.value.dump()), c.read)
            << reading.error.toStdString();
    }
}

// Past sixteen members an object finds a repeated key through a table of its keys: the value read
// is the library's all the same, the first place kept and the last value taken.
TEST(JsonReader, repeatedKeysOfLargeObjectsAreReadAsTheLibraryReadsThem)
{
    for (const int members : {3, 16, 17, 40, 5000}) {
        SCOPED_TRACE(members);
        QByteArray text = "{";
        for (int i = 0; i < members; ++i)
            text += "\"k" + QByteArray::number(i) + "\":" + QByteArray::number(i) + ",";
        text += R"("k0":"again","k)" + QByteArray::number(members - 1) + R"(":[1],"k0":{"x":null},"new":true})";
        const Json value = JsonReader::parse(text);
        ASSERT_FALSE(value.is_discarded());
        EXPECT_EQ(value.dump(), Json::parse(text.begin(), text.end()).dump());
        EXPECT_EQ(value.begin().key(), "k0");
        EXPECT_EQ(value.size(), std::size_t(members + 1));
    }
}

// The table that finds repeated keys is keyed by a hash no sender can predict: keys made to share
// one value of the standard library's hash cost it no more than any others. Counted in the
// comparisons the table makes, which grow with the square of the members when every key lands on
// one hash value.
TEST(JsonReader, keysThatShareOneStdHashValue_costNoMoreThanOrdinaryKeys)
{
    const std::size_t members = 20000;
    const std::vector<std::string> colliding = HashCollisions::keys(members);
    std::vector<std::string> ordinary;
    for (std::size_t i = 0; i < members; ++i)
        ordinary.push_back("key-" + std::to_string(i * 7919 % 100003));
    const std::size_t oneHash = std::hash<std::string>{}(colliding[0]);
    for (const std::string &key : colliding)
        ASSERT_EQ(std::hash<std::string>{}(key), oneHash) << "the fixture's keys do not collide";

    struct Case {
        const char *what;
        const std::vector<std::string> &keys;
    };
    for (const Case &c : {Case{"ordinary keys", ordinary}, Case{"keys of one std::hash value", colliding}}) {
        SCOPED_TRACE(c.what);
        QByteArray text = "{";
        for (std::size_t i = 0; i < c.keys.size(); ++i)
            text += "\"" + QByteArray::fromStdString(c.keys[i]) + "\":" + QByteArray::number(qulonglong(i)) + ",";
        // A repeated key keeps its first place and takes the last value.
        text += "\"" + QByteArray::fromStdString(c.keys[members / 2]) + "\":\"again\"}";
        const JsonReader::Reading reading = JsonReader::read(text, JsonReader::textLimits(text.size()));
        ASSERT_FALSE(reading.value.is_discarded()) << reading.error.toStdString();
        EXPECT_LT(reading.keyComparisons, qint64(4 * members));
        ASSERT_EQ(reading.value.size(), members);
        EXPECT_EQ(reading.value.begin().key(), c.keys[0]);
        EXPECT_EQ(std::next(reading.value.begin(), members / 2).value(), "again");
        EXPECT_EQ((--reading.value.end()).key(), c.keys.back());
    }
}

TEST(JsonFileRead, aFileLongerThanTheLimitOrOfTooManyValuesIsDamaged_andANestedOneDamaged)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/store.json";
    const auto write = [&](const QByteArray &bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    };

    ASSERT_NO_FATAL_FAILURE(write(R"({"names":["a","b"]})"));
    EXPECT_EQ(JsonFile::read(path, 19).status, JsonFile::ReadStatus::Ok);
    const JsonFile::ReadResult longer = JsonFile::read(path, 18);
    EXPECT_EQ(longer.status, JsonFile::ReadStatus::Damaged);
    EXPECT_TRUE(longer.tooLarge);

    ASSERT_NO_FATAL_FAILURE(write("{\"a\":" + nestedText(200000) + "}"));
    const JsonFile::ReadResult nested = JsonFile::read(path);
    EXPECT_EQ(nested.status, JsonFile::ReadStatus::Damaged);
    EXPECT_FALSE(nested.tooLarge);
    EXPECT_TRUE(nested.error.contains("deeper")) << nested.error.toStdString();

    // Within the file's limit, but of values that would take twenty-five times its size.
    ASSERT_NO_FATAL_FAILURE(write("[" + QByteArray("{},").repeated(4 << 20) + "{}]"));
    const JsonFile::ReadResult tiny = JsonFile::read(path);
    EXPECT_EQ(tiny.status, JsonFile::ReadStatus::Damaged);
    EXPECT_TRUE(tiny.tooLarge);
    EXPECT_EQ(tiny.error.toStdString(), "it holds more than 1000000 values");
}
