#include "platform/font_families.h"

#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QRawFont>
#include <QResource>
#include <QTextLayout>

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

namespace {

// The families that `text` is drawn from, as the layout picks them (in lower case, as FreeType
// names them, and once each).
std::string familiesDrawing(const QFont &font, const QString &text)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QStringList families;
    for (const QGlyphRun &run : layout.glyphRuns())
        families << run.rawFont().familyName().toLower();
    families.removeDuplicates();
    return families.join(QLatin1Char(',')).toStdString();
}

bool wenQuanYiIsTheFirstInstalled()
{
    for (const QString &family : FontFamilies::substitutesOf(QString::fromLatin1(FontFamilies::regular))) {
        if (family == QLatin1String(FontFamilies::bundled))
            continue;
        if (QFontDatabase::hasFamily(family))
            return family == QLatin1String("WenQuanYi Micro Hei");
    }
    return false;
}

} // namespace

// Where WenQuanYi is the machine's Chinese font, the program's texts come from its own cut of it,
// which keeps little resident; a character the cut lacks (a prompt's, say) still comes from the
// full font rather than as an empty box.
TEST(FontFamilies, bundledFont_drawsTheProgramsTexts_theFullFontDrawsTheRest)
{
    ASSERT_TRUE(FontFamilies::addBundledFont());
    EXPECT_TRUE(QFontDatabase::hasFamily(QString::fromLatin1(FontFamilies::bundled)));
    if (!wenQuanYiIsTheFirstInstalled())
        GTEST_SKIP() << "WenQuanYi Micro Hei is not the Chinese font this machine resolves to";

    FontFamilies::install();
    QFont font(QString::fromLatin1(FontFamilies::regular));
    font.setPixelSize(14);
    EXPECT_EQ(QFontInfo(font).family().toStdString(), FontFamilies::bundled);
    EXPECT_EQ(familiesDrawing(font, QStringLiteral("登录 Pixvane")), "pixvane ui");
    // 龘 is in no text of the program.
    EXPECT_EQ(familiesDrawing(font, QStringLiteral("龘")), "wenquanyi micro hei");
}

// A text added without cutting the font again is drawn all the same, from the full font, but
// brings the whole of it back into memory: tools/ui-font cuts the font anew.
TEST(FontFamilies, bundledFont_holdsEveryCharacterOfTheLanguageFiles)
{
    const QResource resource(QString::fromLatin1(FontFamilies::bundledResource));
    ASSERT_TRUE(resource.isValid());
    const QRawFont raw(QByteArray::fromRawData(reinterpret_cast<const char *>(resource.data()), qsizetype(resource.size())),
                       14);
    ASSERT_TRUE(raw.isValid());
    for (const char *language : {"zh_CN", "zh_HK", "en_US"}) {
        QFile file(QStringLiteral(":/assets/json/lang/%1.json").arg(QLatin1String(language)));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << language;
        const QString text = QString::fromUtf8(file.readAll());
        QString missing;
        for (const char32_t character : text.toUcs4())
            if (character >= 0x20 && !raw.supportsCharacter(character) && !missing.contains(QString::fromUcs4(&character, 1)))
                missing += QString::fromUcs4(&character, 1);
        EXPECT_TRUE(missing.isEmpty()) << language << " has characters the font lacks (run tools/ui-font): "
                                       << missing.toStdString();
    }
}
