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

// Secrets in the shapes peers nest them in: JSON sent as a text inside JSON, percent-encoded
// queries and bodies, values that are objects or lists, and XML. The secret goes; what stands
// beside it stays.
TEST_F(LogTest, secretsInNestedAndEncodedShapesAreHidden)
{
    struct Case {
        const char *name;
        QString input;
        QString secret;
        QString kept;
    };
    const Case cases[] = {
        {"JSON inside a JSON text", R"({"data":"{\"token\":\"tk-esc-1\",\"n\":1}"})", "tk-esc-1", R"(\"n\":1}"})"},
        {"JSON two texts deep", R"({"a":"{\"b\":\"{\\\"password\\\":\\\"pw-esc-2\\\",\\\"n\\\":2}\"}"})", "pw-esc-2",
         R"(\\\"n\\\":2})"},
        {"escaped quote inside the escaped value", R"({"a":"{\"secret\":\"s-\\\"esc\\\"-3\",\"n\":3}"})", "esc", R"(\"n\":3)"},
        {"an object inside a JSON text", R"({"data":"{\"token\":{\"v\":\"tk-esc-4\"},\"n\":4}"})", "tk-esc-4", R"(\"n\":4)"},
        {"an object", R"({"token":{"value":"tk-obj-5","exp":3600},"name":"amy"})", "tk-obj-5", R"("name":"amy")"},
        {"a list", R"({"secrets":["s-arr-6a","s-arr-6b"],"n":6})", "s-arr-6", R"("n":6)"},
        {"brackets and quotes inside the object's texts", R"({"password":{"v":"}]\"-x","w":["pw-obj-7"]},"n":7})",
         "pw-obj-7", R"("n":7)"},
        {"a percent-encoded query in a parameter", "GET /login?next=%2Fcb%3Ftoken%3Dtk-url-8%26e%3D1&lang=zh", "tk-url-8",
         "%26e%3D1&lang=zh"},
        {"percent-encoded JSON", "data=%7B%22password%22%3A%22pw-url-9%22%2C%22n%22%3A9%7D&x=1", "pw-url-9",
         "%2C%22n%22%3A9%7D&x=1"},
        {"percent-encoded JSON in lower case", "data=%7b%22token%22%3a%22tk-url-10%22%7d", "tk-url-10", "data=%7b"},
        {"a percent-encoded object", "data=%7B%22token%22%3A%7B%22v%22%3A%22tk-url-11%22%7D%2C%22n%22%3A11%7D", "tk-url-11",
         "%2C%22n%22%3A11%7D"},
        {"an XML element", "<login><user>amy</user><password>pw-xml-12</password><n>12</n></login>", "pw-xml-12",
         "<user>amy</user>"},
        {"an XML element holding elements", "<auth><accessToken><value>tk-xml-13</value></accessToken><n>13</n></auth>",
         "tk-xml-13", "<n>13</n></auth>"},
        {"an XML element with attributes and CDATA", R"(<ns:secret kind="api"><![CDATA[s-xml-14]]></ns:secret><n>14</n>)",
         "s-xml-14", "<n>14</n>"},
        {"XML in a JSON text", R"({"body":"<token>tk-xml-15<\/token>","n":15})", "tk-xml-15", R"("n":15)"},
        {"percent-encoded XML", "xml=%3Ctoken%3Etk-xml-16%3C%2Ftoken%3E&n=16", "tk-xml-16", "&n=16"},
        {"an XML element never closed", "<password>pw-xml-17", "pw-xml-17", "<password>"},
        {"a key written with JSON escapes", R"({"\u0074oken":"tk-uesc-18","n":18})", "tk-uesc-18", R"("n":18})"},
        {"a key written with escapes in a JSON text", R"({"data":"{\"\\u0070\\u0061ssword\":\"pw-uesc-19\",\"n\":19}"})",
         "pw-uesc-19", R"(\"n\":19})"},
        {"a query percent-encoded twice", "GET /cb?next=%252Fdone%253Ftoken%253Dtk-url2-20%2526e%253D1&lang=zh", "tk-url2-20",
         "%2526e%253D1&lang=zh"},
        {"JSON percent-encoded twice", "data=%257B%2522password%2522%253A%2522pw-url2-21%2522%257D&n=21", "pw-url2-21", "&n=21"},
        {"a key/value pair object", R"({"k":"token","v":"tk-pair-22","n":22})", "tk-pair-22", R"("n":22})"},
        {"a pair object, value first", R"([{"value":"pw-pair-23","name":"password"},{"name":"n","value":23}])", "pw-pair-23",
         R"({"name":"n","value":23})"},
        {"a pair object with a nested member between", R"({"key":"client_secret","meta":{"v":1},"val":{"s":"s-pair-24"}})",
         "s-pair-24", R"("meta":{"v":1})"},
        {"a pair object in a JSON text", R"({"h":"[{\"k\":\"token\",\"v\":\"tk-pair-25\"}]","n":25})", "tk-pair-25",
         R"("n":25)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString redacted = Redactor::text(c.input);
        EXPECT_FALSE(redacted.contains(c.secret)) << redacted.toStdString();
        EXPECT_TRUE(redacted.contains("***")) << redacted.toStdString();
        EXPECT_TRUE(redacted.contains(c.kept)) << redacted.toStdString();
    }
}

TEST_F(LogTest, harmlessTextIsKeptWhole)
{
    const QString texts[] = {
        R"(生成成功 {"task_id":"t1","progress":40} tokenizer ok)",
        // Pair objects whose key member names nothing secret, and escapes of other keys.
        R"({"k":"steps","v":20,"n":{"name":"token","other":"kept-1"}})",
        R"({"\u0073teps":20,"path":"C:\\users\\amy","q":"a%2520b"})",
    };
    for (const QString &text : texts)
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
