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

TEST_F(LogTest, longBase64IsShortened)
{
    const QString picture = QString(4000, QLatin1Char('A'));
    LogX::d("init_images: [\"" + picture + "\"]");
    const QString logged = messages().value(0);
    EXPECT_LT(logged.size(), 200);
    EXPECT_TRUE(logged.contains("4000 chars"));
}

} // namespace
