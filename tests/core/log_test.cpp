#include "core/console_storage.h"
#include "core/log_x.h"
#include "core/redactor.h"

#include <QSignalSpy>
#include <QTime>

#include <gtest/gtest.h>

namespace {

class LogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ConsoleStorage::shared().clear();
        Console::logEnabled(true);
    }
    void TearDown() override
    {
        Console::logEnabled(false);
        ConsoleStorage::shared().clear();
    }
    static QStringList messages()
    {
        QStringList out;
        for (const LogItem &item : ConsoleStorage::shared().logs())
            out << item.message;
        return out;
    }
};

TEST_F(LogTest, disabledConsoleKeepsNothing)
{
    Console::logEnabled(false);
    LogX::i("hello");
    LogX::e("bad");
    EXPECT_TRUE(ConsoleStorage::shared().logs().isEmpty());
}

TEST_F(LogTest, levelsAndTagsReachTheConsoleOldestFirst)
{
    QSignalSpy changes(&ConsoleStorage::shared(), &ConsoleStorage::logsChanged);
    LogX::d("debug");
    LogX::i("开始任务调度！", "[Tag]");
    LogX::w("warn");
    LogX::e("error", "E:");
    const auto &logs = ConsoleStorage::shared().logs();
    ASSERT_EQ(logs.size(), 4);
    EXPECT_EQ(messages(), (QStringList{"debug", "[Tag]开始任务调度！", "warn", "E:error"}));
    EXPECT_EQ(logs[0].type, LogItemType::debug);
    EXPECT_EQ(logs[1].type, LogItemType::info);
    EXPECT_EQ(logs[2].type, LogItemType::warn);
    EXPECT_EQ(logs[3].type, LogItemType::error);
    EXPECT_EQ(changes.count(), 4);
}

TEST_F(LogTest, entryFormatShowsTimeLevelAndMessage)
{
    LogItem item{"开始任务调度！", LogItemType::info, QDateTime(QDate(2026, 1, 2), QTime(9, 5, 3))};
    EXPECT_EQ(ConsoleStorage::format(item), "09:05:03 | [Info]: 开始任务调度！");
    item.type = LogItemType::verbose;
    EXPECT_EQ(ConsoleStorage::format(item), "09:05:03 | [Verbose]: 开始任务调度！");
}

TEST_F(LogTest, clearEmptiesTheList)
{
    LogX::i("one");
    ConsoleStorage::shared().clear();
    EXPECT_TRUE(ConsoleStorage::shared().logs().isEmpty());
}

TEST_F(LogTest, secretsNeverReachTheConsole)
{
    struct Case {
        QString input;
        QString mustNotContain;
    };
    const Case cases[] = {
        {R"(login answer {"token":"tk-123456","name":"amy"})", "tk-123456"},
        {R"({"password": "hunter22", "account": "amy"})", "hunter22"},
        {"GET /track?al_token=abcdef123&e=generate", "abcdef123"},
        {"POST body: account=amy&password=p%40ss123&code=1", "p%40ss123"},
        {"Authorization: Bearer eyJhbGciOi.secret.part", "eyJhbGciOi.secret.part"},
        {"header authorization: BEARER q9w8e7r6t5.y4u3", "q9w8e7r6t5.y4u3"},
        {"USER_PASSWD=Abc998877 retry", "Abc998877"},
        {"cdnToken: zzz999yyy", "zzz999yyy"},
        {R"({"client_secret":"s3cr3t-value"})", "s3cr3t-value"},
        // Cut short: what is left of a quoted value is hidden all the same.
        {R"(answer {"token":"tk-unterminated-77)", "tk-unterminated-77"},
        {R"(answer {'password': 'pw-unterminated-78)", "pw-unterminated-78"},
    };
    for (const Case &c : cases) {
        ConsoleStorage::shared().clear();
        LogX::i(c.input);
        ASSERT_EQ(ConsoleStorage::shared().logs().size(), 1);
        const QString logged = ConsoleStorage::shared().logs()[0].message;
        EXPECT_FALSE(logged.contains(c.mustNotContain)) << logged.toStdString();
        EXPECT_TRUE(logged.contains("***")) << logged.toStdString();
    }
}

TEST_F(LogTest, harmlessTextIsKeptWhole)
{
    const QString text = R"(生成成功 {"task_id":"t1","progress":40} tokenizer ok)";
    EXPECT_EQ(Redactor::text(text), text);
}

TEST_F(LogTest, registeredSecretIsHiddenWhereNoKeyNamesIt)
{
    Redactor::addSecret("raw-secret-987");
    LogX::i("GET https://machine.example/raw-secret-987/progress");
    Redactor::forgetSecret("raw-secret-987");
    EXPECT_FALSE(messages().join("").contains("raw-secret-987"));
}

// Long values (a picture, a long text) before a secret: the secret is hidden however long they are.
TEST_F(LogTest, longValuesDoNotShieldTheSecretsAfterThem)
{
    const QString text = QStringLiteral("lorem ipsum ").repeated(20000);
    QString base64url(1 << 20, Qt::Uninitialized);
    quint32 state = 1;
    for (QChar &c : base64url) {
        state = state * 1664525u + 1013904223u;
        c = QLatin1Char("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"[state >> 26]);
    }
    struct Case {
        const char *name;
        QString input;
        QString secret;
    };
    const Case cases[] = {
        {"a long quoted value of a key naming a secret",
         R"({"pwd_hint":")" + text + R"(","token":"tk-after-long-1"})", "tk-after-long-1"},
        {"a long run of key characters", base64url + " token=tk-after-long-2", "tk-after-long-2"},
        {"a long unterminated value", R"({"secret_note":")" + text + R"( token=tk-after-long-3)", "tk-after-long-3"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString redacted = Redactor::text(c.input);
        EXPECT_FALSE(redacted.contains(c.secret));
        EXPECT_TRUE(redacted.contains("***"));
    }
}

TEST_F(LogTest, excerptsKeepTheHeadAndTheLength)
{
    const QString value = R"({"token":"tk-kept-123","text":")" + QStringLiteral("lorem ipsum ").repeated(1000) + "\"}";
    EXPECT_EQ(Redactor::excerpt(value, value.size()), value);

    const QString excerpt = Redactor::excerpt(value);
    const QString marker = QStringLiteral(" …(%1 chars in all)").arg(value.size());
    ASSERT_TRUE(excerpt.endsWith(marker)) << excerpt.right(40).toStdString();
    const QString head = excerpt.chopped(marker.size());
    EXPECT_FALSE(head.contains("tk-kept-123"));
    EXPECT_TRUE(head.startsWith(R"({"token":"***","text":"lorem ipsum lorem)"));
    EXPECT_EQ(head.size(), Redactor::excerptLimit - QStringLiteral("tk-kept-123").size() + 3);

    // UTF-8: the length in bytes, the cut between two characters.
    const QByteArray utf8 = QStringLiteral("生成成功 ").repeated(1000).toUtf8();
    const QString utf8Excerpt = Redactor::excerpt(QByteArrayView(utf8));
    const QString bytesMarker = QStringLiteral(" …(%1 bytes in all)").arg(utf8.size());
    ASSERT_TRUE(utf8Excerpt.endsWith(bytesMarker));
    const QString utf8Head = utf8Excerpt.chopped(bytesMarker.size());
    EXPECT_TRUE(QString::fromUtf8(utf8).startsWith(utf8Head));
    EXPECT_LE(utf8Head.toUtf8().size(), Redactor::excerptLimit);
    EXPECT_GT(utf8Head.toUtf8().size(), Redactor::excerptLimit - 4);
}

// Wherever the cut falls in a secret, no part of the secret is shown: the limit falls four
// characters into it each time.
TEST_F(LogTest, anExcerptCutsNoSecretApart)
{
    const QString secret = QStringLiteral("Zq9vK2mX7pL4wR8t");
    const QString filler = QStringLiteral("lorem ipsum ").repeated(Redactor::excerptLimit / 10);
    struct Case {
        const char *name;
        QString before;
        bool registered; // hidden only because it is a registered secret
    };
    const Case cases[] = {
        {"quoted value", R"({"token":")", false},
        {"single-quoted value", "{'password': '", false},
        {"quoted value with an escape", R"({"secret":"a\")", false},
        {"bare value", "GET /track?al_token=", false},
        {"bearer credential", "Authorization: Bearer ", false},
        {"registered secret without a key", "GET https://machine.example/", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.registered)
            Redactor::addSecret(secret);
        const QString value = filler.left(Redactor::excerptLimit - c.before.size() - 4) + c.before + secret
            + R"(", "more": ")" + filler;
        const QByteArray utf8 = value.toUtf8();
        for (const QString &excerpt : {Redactor::excerpt(value), Redactor::excerpt(QByteArrayView(utf8))}) {
            EXPECT_FALSE(excerpt.contains(secret.left(3))) << excerpt.right(80).toStdString();
            EXPECT_TRUE(excerpt.contains(" in all)"));
        }
        Redactor::forgetSecret(secret);
    }
}

TEST_F(LogTest, aHugeLineKeepsItsHeadAndLength)
{
    const QString line = R"(answer {"token":"tk-huge-1","text":")" + QStringLiteral("lorem ipsum ").repeated(100000) + "\"}";
    LogX::i(line);
    const QString logged = messages().value(0);
    EXPECT_LT(logged.size(), 70000);
    EXPECT_TRUE(logged.endsWith(QStringLiteral(" …(%1 chars in all)").arg(line.size())));
    EXPECT_FALSE(logged.contains("tk-huge-1"));
}

TEST_F(LogTest, longBase64IsShortened)
{
    const QString picture = QString(4000, QLatin1Char('A'));
    LogX::d("init_images: [\"" + picture + "\"]");
    const QString logged = messages().value(0);
    EXPECT_LT(logged.size(), 200);
    EXPECT_TRUE(logged.contains("4000 chars"));
}

} // namespace
