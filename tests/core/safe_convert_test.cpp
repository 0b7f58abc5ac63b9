#include "core/json.h"
#include "core/safe_convert.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(SafeConvertTest, asIntTable)
{
    struct Case {
        Json value;
        qint64 expected;
    };
    const Case cases[] = {
        {"12", 12},   {"12.9", 12},  {"-3.5", -3}, {"0x1F", 31}, {"abc", 0},
        {7.99, 7},    {true, 1},     {false, 0},   {nullptr, 0}, {Json::array(), 0},
        {"Infinity", 0}, {"+8", 8},  {-42, -42},   {"", 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SafeConvert::asInt(Json{{"k", c.value}}, "k"), c.expected) << c.value.dump();
    EXPECT_EQ(SafeConvert::asInt(Json::object(), "k"), 0);
    EXPECT_EQ(SafeConvert::asInt(Json(nullptr), "k"), 0);
}

TEST(SafeConvertTest, asStringTable)
{
    struct Case {
        Json value;
        const char *expected;
    };
    const Case cases[] = {
        {5, "5"}, {2.5, "2.5"}, {1.0, "1.0"}, {true, "true"}, {"text", "text"},
        {Json::array({1}), ""}, {Json::object(), ""}, {nullptr, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SafeConvert::asString(Json{{"k", c.value}}, "k"), c.expected) << c.value.dump();
    EXPECT_EQ(SafeConvert::asString(Json("not a map"), "k"), "");
}

TEST(SafeConvertTest, asBoolTable)
{
    struct Case {
        Json value;
        bool expected;
    };
    const Case cases[] = {
        {"TRUE", true}, {"yes", false}, {"1", true}, {0.0, false}, {2, true}, {0, false},
        {std::numeric_limits<double>::quiet_NaN(), true}, {true, true}, {nullptr, false}, {Json::array(), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SafeConvert::asBool(Json{{"k", c.value}}, "k"), c.expected) << c.value.dump();
}

TEST(SafeConvertTest, asDoubleTable)
{
    struct Case {
        Json value;
        double expected;
    };
    const Case cases[] = {{3, 3.0}, {2.5, 2.5}, {true, 1.0}, {"1.5", 1.5}, {"x", 0.0}, {nullptr, 0.0}};
    for (const Case &c : cases)
        EXPECT_EQ(SafeConvert::asDouble(Json{{"k", c.value}}, "k"), c.expected) << c.value.dump();
}

TEST(SafeConvertTest, containersFallBackToEmptyOfTheirKind)
{
    const Json map = {{"list", Json::array({1, 2})}, {"obj", Json{{"a", 1}}}};
    EXPECT_EQ(SafeConvert::asMap(map, "list"), Json::object());
    EXPECT_EQ(SafeConvert::asList(map, "obj"), Json::array());
    EXPECT_EQ(SafeConvert::asMap(map, "obj"), (Json{{"a", 1}}));
    EXPECT_EQ(SafeConvert::asList(map, "list"), Json::array({1, 2}));
    EXPECT_EQ(SafeConvert::asList(map, "missing"), Json::array());
}

TEST(SafeConvertTest, utf8MakesEveryLoneSurrogateHalfAReplacementCharacter)
{
    const QChar high(0xD800), low(0xDC00);
    struct Case {
        QString text;
        const char *utf8;
    };
    const Case cases[] = {
        {QStringLiteral("山水 ?"), "山水 ?"},
        {QString(high) + low, "\U00010000"},
        {QStringLiteral("a") + high, "a\uFFFD"},
        {QString(low) + QStringLiteral("a"), "\uFFFDa"},
        {QString(low) + high, "\uFFFD\uFFFD"},
        {QString(high) + high + low, "\uFFFD\U00010000"},
        {QString(), ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SafeConvert::utf8(c.text), c.utf8) << c.text.size();
}

} // namespace
