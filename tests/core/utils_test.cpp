/*
 * Tests the small helpers of Utils one by one: rounding away floating-point noise, picking keys
 * from a JSON object, MD5 hashing, base64 decoding, random decimals and the choice of the assets
 * folder. The tests share no state, and most compare fixed inputs with expected results.
 */
#include "core/json.h"
#include "core/utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

struct RoundCase {
    double input;
    double expected;
};

TEST(UtilsTest, doubleRoundRemovesNoiseOnBothSidesOfZero)
{
    const RoundCase cases[] = {
        {1023.99999999997, 1024.0},
        {1.23499999999, 1.235},
        {2.9999999999, 3.0},
        {0.0999999999, 0.1},
        {9.9999999999, 10.0},
        {1.2300000001, 1.23},
        {5.00000000004, 5.0},
        {1.25, 1.25},
        {0.3333, 0.3333},
        {0.0, 0.0},
        // A negative number is cleaned like its magnitude.
        {-2.9999999999, -3.0},
        {-9.9999999999, -10.0},
        {-99.99999999999, -100.0},
        {-1.23499999999, -1.235},
        {-0.0999999999, -0.1},
        {-1.2300000001, -1.23},
        {-1.25, -1.25},
    };
    for (const RoundCase &c : cases) {
        SCOPED_TRACE(c.input);
        // EXPECT_DOUBLE_EQ tolerates a difference of 4 units in the last place, about 5e-13 just
        // below 1024. The noise in 1023.99999999997 is 3e-11, so an input returned unrounded still
        // fails.
        EXPECT_DOUBLE_EQ(Utils::doubleRound(c.input), c.expected);
    }
}

TEST(UtilsTest, doubleRoundLeavesWhatItCannotWriteOut)
{
    // NaN is not equal even to itself, so it needs isnan(), while the infinity can be compared
    // directly.
    EXPECT_TRUE(std::isnan(Utils::doubleRound(std::numeric_limits<double>::quiet_NaN())));
    EXPECT_EQ(Utils::doubleRound(-std::numeric_limits<double>::infinity()), -std::numeric_limits<double>::infinity());
}

TEST(UtilsTest, extractKeysKeepsTheAskedOrderAndEntriesWithoutValue)
{
    const Json map = Json::parse(R"({"a": 1, "b": null, "c": "x", "d": 2})");
    // "b" is present with a null value and stays; "e" is not in the map and is left out, not added
    // as null.
    EXPECT_EQ(Utils::extractKeys(map, {"b", "e"}).dump(), R"({"b":null})");
    // The comparison is on the dumped text, so the order of the keys counts: it follows the
    // request, not the map.
    EXPECT_EQ(Utils::extractKeys(map, {"d", "a", "c"}).dump(), R"({"d":2,"a":1,"c":"x"})");
    // An array has no keys to pick from and gives an empty object instead of an error.
    EXPECT_EQ(Utils::extractKeys(Json::array(), {"a"}).dump(), "{}");
}

TEST(UtilsTest, hashIsTheMd5OfTheUtf8Text)
{
    EXPECT_EQ(Utils::hash(QString()), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(Utils::hash("abc"), "900150983cd24fb0d6963f7d28e17f72");
    // This character takes three bytes in UTF-8, so hashing the text in another encoding would
    // give a different result.
    EXPECT_EQ(Utils::hash(QStringLiteral("中")), "aed1dfbc31703955e64806b799b67645");
}

TEST(UtilsTest, base64DecoderReadsUtf8)
{
    EXPECT_EQ(Utils::base64Decoder(QString::fromLatin1(QStringLiteral("图 ok").toUtf8().toBase64())), QStringLiteral("图 ok"));
}

TEST(UtilsTest, randomDecimalStaysInItsRange)
{
    // The values are random, so many are drawn; the ASSERT macros end the test at the first one
    // outside the range, which includes 0.001 and excludes 1.0.
    for (int i = 0; i < 2000; ++i) {
        const double value = Utils::getRandomDecimal(1.0);
        ASSERT_GE(value, 0.001);
        ASSERT_LT(value, 1.0);
    }
}

} // namespace

TEST(UtilsTest, envAssetsFolderFollowsWhereTheProgramRuns)
{
    const QString checkout = QStringLiteral(PIXVANE_TEST_CHECKOUT_NAME);
    struct Case {
        QString executableDir;
        const char *system;
        QString expected;
    };
    // The first case pairs a checkout path with "windows" to show that running from a checkout
    // decides before the system does. Installed copies differ by system: Windows gets backslashes
    // and no final separator, macOS goes from MacOS to the neighbouring Frameworks folder and ends
    // with a slash, and "debian" gives an empty path.
    const Case cases[] = {
        {QStringLiteral("/home/dev/") + checkout + QStringLiteral("/build/src/app"), "windows", QStringLiteral("assets/env")},
        {QStringLiteral("C:\\Program Files\\Pixvane"), "windows",
         QStringLiteral("C:\\Program Files\\Pixvane\\data\\pixvane_assets\\assets\\env")},
        {QStringLiteral("/Applications/Pixvane.app/Contents/MacOS"), "macos",
         QStringLiteral("/Applications/Pixvane.app/Contents/Frameworks/App.framework/Versions/A/Resources/pixvane_assets/assets/env/")},
        {QStringLiteral("/opt/Pixvane"), "debian", QString()},
    };
    for (const Case &c : cases) {
        // A checkout whose folder name is part of an installed path would turn that case into the first.
        if (c.expected != QLatin1String("assets/env") && c.executableDir.contains(checkout))
            continue;
        EXPECT_EQ(Utils::envAssetsPathFor(c.executableDir, QString::fromLatin1(c.system)), c.expected) << c.system;
    }
}
