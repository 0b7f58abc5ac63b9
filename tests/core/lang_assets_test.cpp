// The language files and pictures packaged into the program: complete, consistent and loadable.
#include "core/app_paths.h"
#include "core/i18n.h"
#include "core/json.h"
#include "core/sp.h"

#include "support/test_support.h"

#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

using TestSupport::runTask;

namespace {

const QString bundle = I18N::bundledAssetRoot();
const char *const languageFiles[] = {"zh_CN", "zh_HK", "en_US"};

Json bundled(const QString &path)
{
    QFile file(bundle + path);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    return Json::parse(file.readAll().toStdString(), nullptr, false);
}

int placeholders(const std::string &text)
{
    int count = 0;
    for (std::size_t at = text.find("%s"); at != std::string::npos; at = text.find("%s", at + 2))
        ++count;
    return count;
}

TEST(LanguageAssets, everyTextKeyHasATextInEveryLanguage_withTheSamePlaceholders_andNoOtherKeys)
{
    const Json chinese = bundled(QStringLiteral("assets/json/lang/zh_CN.json"));
    for (const char *code : languageFiles) {
        const Json texts = bundled(QStringLiteral("assets/json/lang/%1.json").arg(QLatin1String(code)));
        ASSERT_TRUE(texts.is_object()) << code;
        for (int i = 0; i < langKeyCount; ++i) {
            const std::string key = langKeyName(static_cast<LangKey>(i)).toStdString();
            const auto it = texts.find(key);
            ASSERT_TRUE(it != texts.end() && it->is_string()) << code << ": " << key;
            const std::string text = it->get<std::string>();
            EXPECT_FALSE(QString::fromStdString(text).trimmed().isEmpty()) << code << ": " << key;
            EXPECT_EQ(placeholders(text), placeholders(chinese[key].get<std::string>())) << code << ": " << key;
        }
        for (auto it = texts.begin(); it != texts.end(); ++it)
            EXPECT_TRUE(langKeyFromName(QString::fromStdString(it.key()))) << code << " holds the unknown key " << it.key();
        EXPECT_EQ(texts.size(), std::size_t(langKeyCount)) << code;
    }
}

TEST(LanguageAssets, everyPictureEntry_resolvesToADecodableFileInEveryLanguage_andNamesOnlyKnownKeys)
{
    const Json table = bundled(QStringLiteral("assets/json/lang/img.json"));
    ASSERT_TRUE(table.is_object());
    for (auto it = table.begin(); it != table.end(); ++it)
        EXPECT_TRUE(langImgKeyFromName(QString::fromStdString(it.key()))) << "unknown picture key " << it.key();
    EXPECT_EQ(table.size(), std::size_t(langImgKeyCount));

    SP::closeForTests();
    QFile::remove(AppPaths::preferencesFile());
    SP::init();
    I18N i18n(std::make_shared<SP>());
    for (Lang lang : {Lang::zh_CN, Lang::zh_HK, Lang::en_US}) {
        runTask(i18n.setLang(lang));
        for (int i = 0; i < langImgKeyCount; ++i) {
            const auto key = static_cast<LangImgKey>(i);
            const QString file = i18n.imgFile(key);
            ASSERT_FALSE(file.isEmpty()) << langImgKeyName(key).toStdString();
            const QImage picture(file);
            EXPECT_FALSE(picture.isNull()) << file.toStdString();
            EXPECT_GT(picture.width(), 0);
        }
    }
    SP::closeForTests();
}

TEST(LanguageAssets, statePicturesNamedByPath_arePackaged)
{
    for (const char *name : {"loading_error", "loading_timeout", "loading_empty"})
        EXPECT_FALSE(QImage(bundle + QStringLiteral("assets/image/%1.png").arg(QLatin1String(name))).isNull()) << name;
}

TEST(LanguageAssets, picturesWithWords_differBetweenLanguages)
{
    // A picture claims language variants only when it carries words of that language.
    const Json table = bundled(QStringLiteral("assets/json/lang/img.json"));
    int withWords = 0;
    for (auto it = table.begin(); it != table.end(); ++it) {
        if ((*it)["lang"] != 1)
            continue;
        ++withWords;
        const std::string file = (*it)["name"].get<std::string>() + (*it)["ext"].get<std::string>();
        const QImage simplified(bundle + QStringLiteral("assets/image/cn_simplified/") + QString::fromStdString(file));
        const QImage english(bundle + QStringLiteral("assets/image/en/") + QString::fromStdString(file));
        EXPECT_NE(simplified, english) << file;
    }
    EXPECT_GT(withWords, 0);
}

} // namespace
