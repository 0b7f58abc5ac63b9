/*
 * Checks small helpers for URLs, files, rectangles and number texts, each by comparing results
 * with fixed expected values. The tests share no state; those that write files work in a temporary
 * folder of their own, except the one for the support folder, which uses the real path from
 * AppPaths.
 */
#include "core/app_paths.h"
#include "core/console_storage.h"
#include "core/json.h"
#include "core/number_text.h"
#include "core/rect_extension.h"
#include "core/string_extensions.h"

#include "support/test_support.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(StringExtensionsTest, urlFileName)
{
    struct Case {
        const char *url;
        const char *name;
    };
    // The query has to go before the last slash is looked for: in plugin.zip?next=/a/b the last
    // slash belongs to the query and would give "b".
    const Case cases[] = {
        {"https://cdn.example.com/files/setup.exe?v=2", "setup.exe"},
        {"https://cdn.example.com/files/setup.exe", "setup.exe"},
        {"https://cdn.example.com/files/plugin.zip?next=/a/b", "plugin.zip"},
        {"setup.exe", "setup.exe"},
        {"https://cdn.example.com/dir/", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(StringExtensions::getUrlFileName(c.url), c.name) << c.url;
}

TEST(StringExtensionsTest, nativePathIsCreatedInsideTheSupportFolder)
{
    const QString usr = StringExtensions::getNativePath("Usr");
    EXPECT_EQ(usr, AppPaths::applicationSupportDir() + "/Usr");
    EXPECT_TRUE(QFileInfo(usr).isDir());
    const auto perms = QFile::permissions(usr);
    EXPECT_FALSE(perms & (QFileDevice::ReadOther | QFileDevice::ReadGroup));
}

TEST(StringExtensionsTest, writeAndReadText)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/sub/file.txt";
    EXPECT_TRUE(StringExtensions::writeFile(path, "第一行\nline"));
    EXPECT_EQ(StringExtensions::readFromFileAsString(path), "第一行\nline");
    // Shorter than the first text, so anything left over from the old content would show in the
    // next read.
    EXPECT_TRUE(StringExtensions::writeFile(path, "short"));
    EXPECT_EQ(StringExtensions::readFromFileAsString(path), "short");
    EXPECT_EQ(StringExtensions::readFromFileAsString(dir.path() + "/none.txt"), "");
    EXPECT_EQ(StringExtensions::readFromFileAsJson(dir.path() + "/none.txt"), Json::object());
    StringExtensions::writeFile(dir.path() + "/bad.json", "[1]");
    // Valid JSON, but its root is an array: that throws, while a missing file reads as an empty
    // object.
    EXPECT_THROW(StringExtensions::readFromFileAsJson(dir.path() + "/bad.json"), JsonDecodeError);
}

TEST(StringExtensionsTest, newDirLeavesAnExistingFileAlone)
{
    QTemporaryDir dir;
    const QString file = dir.path() + "/taken";
    StringExtensions::writeFile(file, "x");
    // The path comes back even though a file stands there, so the return value alone does not
    // prove that a folder exists.
    EXPECT_EQ(StringExtensions::newDir(file), file);
    EXPECT_TRUE(QFileInfo(file).isFile());
    EXPECT_TRUE(QFileInfo(StringExtensions::newDir(dir.path() + "/a/b")).isDir());
    EXPECT_TRUE(StringExtensions::exist(dir.path() + "/a/b"));
}

TEST(RectExtensionTest, scaleAroundAlignment)
{
    const QRectF square(0, 0, 100, 100);
    // Half of 100 leaves 50 over; centred, 25 goes to each side. Alignment -1 keeps the left and
    // top edges in place, 1 the right and bottom ones.
    EXPECT_EQ(RectExtension::scale(square, 0.5), QRectF(25, 25, 50, 50));
    EXPECT_EQ(RectExtension::scale(square, 0.5, {-1, -1}), QRectF(0, 0, 50, 50));
    EXPECT_EQ(RectExtension::scale(square, 0.5, {1, 1}), QRectF(50, 50, 50, 50));
    // The delta is the total growth: 10 moves each edge out by 5.
    EXPECT_EQ(RectExtension::addDelta(square, 10, 10), QRectF(QPointF(-5, -5), QPointF(105, 105)));
}

TEST(RectExtensionTest, approximateEquality)
{
    const QRectF a(QPointF(1, 1), QPointF(2, 2));
    EXPECT_TRUE(RectExtension::isEqualApproximation(a, QRectF(QPointF(1.0001, 1), QPointF(2, 2.0001))));
    // Just past the tolerance: a difference of 0.0001 is still equal, 0.00011 is not.
    EXPECT_FALSE(RectExtension::isEqualApproximation(a, QRectF(QPointF(1.00011, 1), QPointF(2, 2))));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(RectExtension::isEqualApproximation(a, QRectF(QPointF(nan, 1), QPointF(2, 2))));
}

TEST(NumberTextTest, realsAlwaysCarryAFraction)
{
    EXPECT_EQ(NumberText::shortestDouble(1.0), "1.0");
    EXPECT_EQ(NumberText::shortestDouble(2.5), "2.5");
    EXPECT_EQ(NumberText::shortestDouble(0.1), "0.1");
    EXPECT_EQ(NumberText::shortestDouble(-3.0), "-3.0");
    EXPECT_EQ(NumberText::shortestDouble(1024.0), "1024.0");
}

} // namespace
