#include "platform/font_families.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>

#include <gtest/gtest.h>

namespace {

// A family the machine has that draws Chinese, as the program's texts need.
bool drawsChinese(const QFont &font)
{
    const QFontMetrics metrics(font);
    return metrics.inFontUcs4(U'中') && metrics.inFontUcs4(U'體') && metrics.inFontUcs4(U'A');
}

} // namespace

TEST(FontFamilies, namedFamilies_resolveToAnInstalledFamilyThatDrawsChinese)
{
    bool installedChinese = false;
    for (const QString &family : FontFamilies::substitutesOf(QString::fromLatin1(FontFamilies::regular)))
        installedChinese = installedChinese || QFontDatabase::hasFamily(family);
    if (!installedChinese)
        GTEST_SKIP() << "no Chinese font of the list is installed here";

    FontFamilies::install();
    for (const char *family : {FontFamilies::regular, FontFamilies::rootText}) {
        const QFont font(QString::fromLatin1(family));
        const QString resolved = QFontInfo(font).family();
        EXPECT_TRUE(QFontDatabase::hasFamily(resolved)) << family << " -> " << resolved.toStdString();
        EXPECT_TRUE(drawsChinese(font)) << family << " -> " << resolved.toStdString();
        EXPECT_TRUE(FontFamilies::substitutesOf(QString::fromLatin1(family)).contains(resolved))
            << family << " -> " << resolved.toStdString();
    }
}

TEST(FontFamilies, otherFamilies_areLeftAlone)
{
    EXPECT_TRUE(FontFamilies::substitutesOf(QStringLiteral("DejaVu Sans")).isEmpty());
    EXPECT_EQ(FontFamilies::substitutesOf(QStringLiteral("ComicNeue")).front(), QStringLiteral("Comic Neue"));
}
