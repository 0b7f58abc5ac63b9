// The language service over asset folders written by each test: lookups and their fall-backs,
// picture paths, the stored language and the switch between languages.
#include "core/app_paths.h"
#include "core/console_storage.h"
#include "core/event_bus.h"
#include "core/global_events.h"
#include "core/asset_x.h"
#include "core/i18n.h"
#include "core/log_x.h"
#include "core/sp.h"

#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using TestSupport::runTask;

namespace {

// Gives each test a fresh preferences file, an empty log and its own asset folder. The tables
// differ on purpose: zh_CN has all four keys, en_US lacks only_cn and zh_HK has just tip, so the
// text a lookup returns tells which table answered.
class I18NTest : public ::testing::Test {
protected:
    QTemporaryDir assets;

    void SetUp() override
    {
        // The file is removed between close and init, so a language stored by an earlier test is
        // gone when this one starts.
        SP::closeForTests();
        QFile::remove(AppPaths::preferencesFile());
        SP::init();
        ConsoleStorage::shared().clear();
        // Logging is switched on because many tests count log lines; TearDown switches it off
        // again.
        Console::logEnabled(true);
        // In these raw strings JSON reads \\n as a backslash and an n, two characters. The lookup
        // tests expect a real line break, so the service has to turn the pair into one.
        write("zh_CN.json", R"({"tip": "提示", "only_cn": "只有中文", "two_lines": "第一行\\n第二行",
                                "queue": "前面还有%s人，约%s分钟"})");
        write("zh_HK.json", R"({"tip": "提示（繁）"})");
        write("en_US.json", R"({"tip": "Tip", "two_lines": "first\\nsecond", "queue": "%s ahead, about %s min"})");
        // The entries cover the flags alone and together. One entry has a name that differs from
        // its key, and ic_back holds a 2 and the text "1", which must not count as set.
        write("img.json", R"({
            "ic_tip": {"name": "ic_tip", "ext": ".png", "lang": 1, "platform": 0, "env": 1},
            "ic_close": {"name": "ic_close", "ext": ".png", "lang": 0, "platform": 1, "env": 0},
            "logo_name_slogan": {"name": "logo_slogan", "ext": ".webp", "lang": 1, "platform": 0, "env": 0},
            "ic_back": {"name": "ic_back", "ext": ".png", "lang": 2, "platform": "1", "env": 0},
            "bg_poster": {"name": "bg_poster", "ext": ".jpg", "lang": 1, "platform": 1, "env": 1}})");
    }
    void TearDown() override
    {
        Console::logEnabled(false);
        ConsoleStorage::shared().clear();
        SP::closeForTests();
    }

    // Truncates, so a second write replaces the whole table; tests use this to change a table
    // between two loads. A failed ASSERT_TRUE leaves only this function: the caller goes on with
    // the failure recorded.
    void write(const QString &name, const QByteArray &json)
    {
        QDir().mkpath(assets.path() + QStringLiteral("/assets/json/lang"));
        QFile file(assets.path() + QStringLiteral("/assets/json/lang/") + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(json);
    }

    // A window's language service after its start-up with `stored` under "lang".
    std::unique_ptr<I18N> started(const QString &stored)
    {
        // The order matters: initCurrentLang takes the language from the store, and LoadLangCfg
        // then loads the tables for the language it chose.
        SP::set(QStringLiteral("lang"), stored);
        auto i18n = std::make_unique<I18N>(std::make_shared<SP>(), assets.path());
        i18n->initCurrentLang();
        runTask(i18n->LoadLangCfg());
        // Drops the lines of the start-up, so a test counts only what its own calls log. A test
        // about the start-up lines has to build the service itself.
        ConsoleStorage::shared().clear();
        return i18n;
    }

    static QStringList errorLines()
    {
        QStringList lines;
        // Filters by type, so lines of other types do not disturb the counts.
        for (const LogItem &item : ConsoleStorage::shared().logs()) {
            if (item.type == LogItemType::error)
                lines << item.message;
        }
        return lines;
    }
};

TEST_F(I18NTest, lookup_fallsBackToChineseThenToTheKey_andLogsEveryMissFromTheCurrentTable)
{
    struct Case {
        const char *stored;
        const char *key;
        QString text;
        int errorLines;
    };
    // With en_US, only_cn is missing from the current table and comes from zh_CN, at the cost of
    // one error line. nowhere is in neither table and comes back as the key itself, still with one
    // line and not two. With zh_CN the current table is the Chinese one, so only_cn is no miss.
    const Case cases[] = {
        {"en_US", "tip", "Tip", 0},
        {"en_US", "only_cn", "只有中文", 1},
        {"en_US", "nowhere", "nowhere", 1},
        {"en_US", "two_lines", "first\nsecond", 0},
        {"zh_HK", "tip", "提示（繁）", 0},
        {"zh_HK", "two_lines", "第一行\n第二行", 1},
        {"", "tip", "提示", 0},
        {"", "nowhere", "nowhere", 1},
        {"zh_CN", "only_cn", "只有中文", 0},
    };
    for (const Case &c : cases) {
        auto i18n = started(QString::fromUtf8(c.stored));
        EXPECT_EQ(i18n->textSpecial(QString::fromUtf8(c.key)), c.text) << c.stored << " " << c.key;
        const QStringList errors = errorLines();
        // Has to be an ASSERT: front() below needs a list that is not empty.
        ASSERT_EQ(errors.size(), c.errorLines) << c.stored << " " << c.key;
        if (c.errorLines) {
            EXPECT_EQ(errors.front(), QStringLiteral("未定义多语言字符串: ") + QString::fromUtf8(c.key));
        }
    }
    // One line per lookup, not one per key.
    auto i18n = started(QStringLiteral("en_US"));
    i18n->textSpecial(QStringLiteral("only_cn"));
    i18n->textSpecial(QStringLiteral("only_cn"));
    EXPECT_EQ(errorLines().size(), 2);
}

TEST_F(I18NTest, enumKeys_lookUpTheirNames_andFormatReplacesEveryPlaceholder)
{
    auto i18n = started(QStringLiteral("en_US"));
    EXPECT_EQ(i18n->text(LangKey::tip), QStringLiteral("Tip"));
    // Both delete and continue are C++ keywords, so both enumerators end in an underscore, but
    // only delete loses it in its name. The names cannot be made by cutting off every trailing
    // underscore.
    EXPECT_EQ(langKeyName(LangKey::delete_), QStringLiteral("delete"));
    EXPECT_EQ(langKeyName(LangKey::continue_), QStringLiteral("continue_"));
    EXPECT_EQ(langKeyName(LangKey::fix_hd), QStringLiteral("fix_hd"));
    // Ties the counts to the last enumerators: a key added behind one of them, or a count not
    // raised with a new key, fails here.
    EXPECT_EQ(static_cast<int>(LangKey::test_window), langKeyCount - 1);
    EXPECT_EQ(static_cast<int>(LangImgKey::style_placeholder1), langImgKeyCount - 1);

    write("en_US.json", R"({"sorting_p": "%s ahead of you, %s in all"})");
    runTask(i18n->LoadLangCfg());
    // One argument fills both placeholders. An empty one removes them and leaves the text around
    // them, spaces included.
    EXPECT_EQ(i18n->textFormat(LangKey::sorting_p, QStringLiteral("3")), QStringLiteral("3 ahead of you, 3 in all"));
    EXPECT_EQ(i18n->textFormat(LangKey::sorting_p, QString()), QStringLiteral(" ahead of you,  in all"));
}

TEST_F(I18NTest, storedLanguage_choosesTheTables_andAnUnknownCodeFallsBackToChineseAndStaysStored)
{
    I18N fresh(std::make_shared<SP>(), assets.path());
    // A service that is built but not yet initialised says en_US, while an unknown code ends as
    // zh_CN: the two defaults differ.
    EXPECT_EQ(fresh.currentLang(), Lang::en_US);

    const std::pair<const char *, Lang> cases[] = {
        {"", Lang::zh_CN}, {"zh_CN", Lang::zh_CN}, {"zh_HK", Lang::zh_HK}, {"en_US", Lang::en_US}};
    for (const auto &[stored, lang] : cases)
        EXPECT_EQ(started(QString::fromUtf8(stored))->currentLang(), lang) << stored;

    SP::set(QStringLiteral("lang"), QStringLiteral("fr_FR"));
    // Built by hand and not through started, which would clear the one log line that
    // initCurrentLang writes here.
    I18N i18n(std::make_shared<SP>(), assets.path());
    ConsoleStorage::shared().clear();
    ASSERT_NO_THROW(i18n.initCurrentLang());
    EXPECT_EQ(i18n.currentLang(), Lang::zh_CN);
    ASSERT_EQ(ConsoleStorage::shared().logs().size(), 1);
    EXPECT_TRUE(ConsoleStorage::shared().logs().front().message.contains(QStringLiteral("fr_FR")));
    runTask(i18n.LoadLangCfg());
    EXPECT_EQ(i18n.text(LangKey::tip), QStringLiteral("提示"));
    // Falling back changes the language in use, not the stored code.
    EXPECT_EQ(SP::getString(QStringLiteral("lang")), QStringLiteral("fr_FR"));
}

TEST_F(I18NTest, picturePaths_followTheTableFlags_andTheCurrentLanguage)
{
    struct Case {
        const char *stored;
        LangImgKey key;
        const char *path;
    };
    // ic_tip sets lang and env: the folder en, the folder platforms and the suffix _g. ic_close
    // sets only platform: platforms and _a, with no language folder, so en_US and zh_CN give the
    // same path. bg_poster sets all three, which shows that _a comes before _g. logo_name_slogan
    // sets only lang and stays out of platforms.
    const Case cases[] = {
        {"en_US", LangImgKey::ic_tip, "assets/image/en/platforms/ic_tip_g.png"},
        {"zh_HK", LangImgKey::ic_tip, "assets/image/cn_traditional/platforms/ic_tip_g.png"},
        {"", LangImgKey::ic_tip, "assets/image/cn_simplified/platforms/ic_tip_g.png"},
        {"en_US", LangImgKey::ic_close, "assets/image/platforms/ic_close_a.png"},
        {"zh_CN", LangImgKey::ic_close, "assets/image/platforms/ic_close_a.png"},
        {"zh_CN", LangImgKey::logo_name_slogan, "assets/image/cn_simplified/logo_slogan.webp"},
        // Only the integer 1 sets a flag.
        {"en_US", LangImgKey::ic_back, "assets/image/ic_back.png"},
        {"en_US", LangImgKey::bg_poster, "assets/image/en/platforms/bg_poster_a_g.jpg"},
    };
    for (const Case &c : cases) {
        auto i18n = started(QString::fromUtf8(c.stored));
        EXPECT_EQ(i18n->img(c.key), QString::fromUtf8(c.path)) << c.stored << " " << c.path;
        // img gives a path relative to the asset root; imgFile puts the root in front.
        EXPECT_EQ(i18n->imgFile(c.key), assets.path() + QLatin1Char('/') + QString::fromUtf8(c.path));
    }
}

TEST_F(I18NTest, pictureWithoutAnEntry_givesNoPath_andAnErrorLine)
{
    auto i18n = started(QStringLiteral("en_US"));
    // Starts with a text, so the empty path checked below must have come from img.
    QString path = QStringLiteral("unset");
    ASSERT_NO_THROW(path = i18n->img(LangImgKey::ic_wechat));
    EXPECT_TRUE(path.isEmpty());
    EXPECT_TRUE(i18n->imgFile(LangImgKey::ic_wechat).isEmpty());
    // One line for each of the two lookups above: imgFile reports the miss as well.
    ASSERT_EQ(errorLines().size(), 2);
    EXPECT_TRUE(errorLines().front().contains(QStringLiteral("ic_wechat")));
}

TEST_F(I18NTest, languageFolder_followsTheCurrentLanguage)
{
    EXPECT_EQ(started(QStringLiteral(""))->getLangPath(), QStringLiteral("cn_simplified"));
    EXPECT_EQ(started(QStringLiteral("zh_HK"))->getLangPath(), QStringLiteral("cn_traditional"));
    EXPECT_EQ(started(QStringLiteral("en_US"))->getLangPath(), QStringLiteral("en"));
}

TEST_F(I18NTest, setLang_reloadsTheTables_postsUpdateLang_andStoresTheCode)
{
    auto i18n = started(QString());
    int updates = 0;
    Subscription subscription = registerGlobalEvent<UpdateLang>([&](const UpdateLang &) { ++updates; });
    runTask(i18n->setLang(Lang::en_US));
    EXPECT_EQ(i18n->currentLang(), Lang::en_US);
    EXPECT_EQ(i18n->text(LangKey::tip), QStringLiteral("Tip"));
    EXPECT_EQ(SP::getString(QStringLiteral("lang")), QStringLiteral("en_US"));
    // The event bus delivers later, from the event loop, so the count is waited for and not read
    // at once.
    EXPECT_TRUE(TestSupport::waitUntil([&] { return updates == 1; }));

    // The language already current is loaded again and stored again.
    SP::remove(QStringLiteral("lang"));
    // If setLang skipped a language that is already current, the text would still be Tip and the
    // removed code would stay missing.
    write("en_US.json", R"({"tip": "Hint"})");
    runTask(i18n->setLang(Lang::en_US));
    EXPECT_EQ(i18n->text(LangKey::tip), QStringLiteral("Hint"));
    EXPECT_EQ(SP::getString(QStringLiteral("lang")), QStringLiteral("en_US"));
    EXPECT_TRUE(TestSupport::waitUntil([&] { return updates == 2; }));
    // The callback writes to a local variable, so it is cancelled before the test returns.
    subscription.cancel();
}

TEST_F(I18NTest, reloadLang_switchesWithoutStoring_andRefusesAnUnknownCode)
{
    auto i18n = started(QString());
    int updates = 0;
    Subscription subscription = registerGlobalEvent<UpdateLang>([&](const UpdateLang &) { ++updates; });
    runTask(i18n->reloadLang(QStringLiteral("zh_HK")));
    EXPECT_EQ(i18n->currentLang(), Lang::zh_HK);
    EXPECT_EQ(i18n->text(LangKey::tip), QStringLiteral("提示（繁）"));
    // setLang writes the code to the store; reloadLang leaves there what started put in.
    EXPECT_TRUE(SP::getString(QStringLiteral("lang")).isEmpty());
    EXPECT_EQ(ConsoleStorage::shared().logs().back().message, QStringLiteral("重新加载语言:zh_HK"));
    EXPECT_TRUE(TestSupport::waitUntil([&] { return updates == 1; }));

    EXPECT_THROW(runTask(i18n->reloadLang(QString())), std::invalid_argument);
    // Only the beginning of en_US: a code has to match as a whole.
    EXPECT_THROW(runTask(i18n->reloadLang(QStringLiteral("en"))), std::invalid_argument);
    EXPECT_EQ(i18n->currentLang(), Lang::zh_HK);
    // Drained first, so an event posted by one of the refused calls would be delivered and counted
    // before the check.
    TestSupport::drainEvents();
    EXPECT_EQ(updates, 1);
    subscription.cancel();
}

TEST_F(I18NTest, missingOrDamagedLanguageFile_failsTheLoad)
{
    auto i18n = started(QStringLiteral("en_US"));
    // Cut off after the colon, so it is not JSON at all.
    write("en_US.json", "{\"tip\": ");
    EXPECT_THROW(runTask(i18n->LoadLangCfg()), std::runtime_error);
    // Valid JSON, but an array, where the table of keys and texts has to be an object.
    write("en_US.json", "[\"tip\"]");
    EXPECT_THROW(runTask(i18n->LoadLangCfg()), std::runtime_error);
    QFile::remove(assets.path() + QStringLiteral("/assets/json/lang/img.json"));
    EXPECT_THROW(runTask(i18n->LoadLangCfg()), std::runtime_error);
}

TEST(AssetX, pathsUnderTheAssetFolders)
{
    EXPECT_EQ(AssetX::jsonPath(QStringLiteral("lang/zh_CN.json")), QStringLiteral("assets/json/lang/zh_CN.json"));
    EXPECT_EQ(AssetX::imagePath(QStringLiteral("ic_close.png")), QStringLiteral("assets/image/ic_close.png"));
    // The second argument is a folder that goes between assets/image and the name; without it the
    // name follows directly.
    EXPECT_EQ(AssetX::imagePath(QStringLiteral("platforms/ic_tip_g.png"), QStringLiteral("en")),
              QStringLiteral("assets/image/en/platforms/ic_tip_g.png"));
}

} // namespace
