/*
 * Sends events through AliLog and checks the raw queries that reach the fixture's sink, the
 * run-time record kept in SP, and that a failing sink raises no toast. Each test builds its own
 * AliLog from the fixture's account; tests that send events call waitForEvents before they read
 * what the sink recorded. The run-time tests send nothing: they seed SP first, construct the log,
 * then read its parameters and record.
 */
#include "net_fixture.h"

#include "core/event_bus.h"
#include "core/global_events.h"
#include "core/sp.h"
#include "core/sp_keys.h"
#include "net/account_manager.h"
#include "net/ali_log.h"

#include <algorithm>

namespace {

using Pairs = RecordedRequest::Pairs;

class AliLogTest : public NetFixture {
protected:
    // The raw query of every event the sink received.
    QList<QByteArray> rawQueries() const
    {
        QList<QByteArray> queries;
        for (const RecordedRequest &request : server.requestsTo(QString::fromLatin1(LogSinkDouble::trackPath)))
            queries << request.rawQuery;
        return queries;
    }

    // The count is the total since the test began, not the number of new events, so a second wait
    // passes 2. An event too many that has already arrived fails the assertion as well.
    void waitForEvents(int count)
    {
        driveUntil([&] { return logSink->events().size() >= count; }, 0);
        ASSERT_EQ(logSink->events().size(), count);
    }
};

TEST_F(AliLogTest, anEventCarriesTheClientParametersInOrder)
{
    AliLog log(account);
    drive(log.UpdateAppInfo());
    log.Send(QStringLiteral("insert"), QStringLiteral("success"));
    waitForEvents(1);

    // The whole query is compared, so a parameter that moves, or an empty one such as useragent
    // that is left out, fails here.
    EXPECT_EQ(rawQueries().first(), "APIVersion=0.6.0&uid=0&ct=0&dt=0&lt=0&wxscene=mac&v=0.4.0&country=CN&did=0"
                                    "&useragent=&gameid=ps_pixvane&e=insert&ev=success");
    EXPECT_TRUE(capturedLog().contains(QStringLiteral("阿里日志：") + server.baseUrl()
                                       + QStringLiteral("/logstores/log/track?APIVersion=0.6.0&uid=0&ct=0")));

    // The stored user takes over uid and ct once the account says so.
    account->saveUserInfo(UserInfo{QStringLiteral("tok-user-909090"), QStringLiteral("u-77"), {}, 1699});
    // Pending events run first, so that the change of user is delivered before the next query is
    // built.
    TestSupport::drainEvents();
    log.Send(QStringLiteral("auth"), QStringLiteral("suc"));
    waitForEvents(2);
    EXPECT_TRUE(rawQueries().last().startsWith("APIVersion=0.6.0&uid=u-77&ct=1699&dt=0"));
}

TEST_F(AliLogTest, valuesAreEncodedSoTheyCannotRewriteTheQuery)
{
    AliLog log(account);
    // Sent unencoded, this value would end v at "0.4.0 beta" and add a parameter x=1 of its own.
    log.SetParam(QStringLiteral("v"), QStringLiteral("0.4.0 beta&x=1"));
    const QString texts[] = {QStringLiteral("fail-a&b=c #d"), QStringLiteral("成功 100%"), QString()};
    for (const QString &text : texts)
        log.Send(QStringLiteral("generate"), text);
    // An empty event name sends nothing, so only three of the four calls are awaited.
    log.Send(QString(), QStringLiteral("never sent"));
    waitForEvents(3);

    // Events travel on their own connections, so they may arrive in any order.
    QStringList received;
    for (const Pairs &event : logSink->events()) {
        received << event.last().second;
        EXPECT_EQ(event.last().first, QStringLiteral("ev"));
        EXPECT_TRUE(event.contains(qMakePair(QStringLiteral("v"), QStringLiteral("0.4.0 beta&x=1"))));
        EXPECT_FALSE(event.contains(qMakePair(QStringLiteral("x"), QStringLiteral("1"))));
    }
    received.sort();
    // The null QString among the texts compares equal to the empty ev that comes back.
    QStringList sent(std::begin(texts), std::end(texts));
    sent.sort();
    EXPECT_EQ(received, sent);
    const QList<QByteArray> queries = rawQueries();
    EXPECT_EQ(std::count_if(queries.cbegin(), queries.cend(),
                            [](const QByteArray &query) { return query.endsWith("&e=generate&ev="); }),
              1);
}

TEST_F(AliLogTest, aFailedEventIsDroppedWithoutAToast)
{
    logSink->setAnswer({500, "text/plain", "down"});
    AliLog log(account);
    log.Send(QStringLiteral("select"), QStringLiteral("x"));
    waitForEvents(1);
    // The sink records a request even when it answers 500; the reply must be handled too before
    // the absence of toasts means anything.
    TestSupport::drainEvents();
    EXPECT_TRUE(toaster->keys.isEmpty());
}

TEST_F(AliLogTest, adEventsOfTheBusAreSent)
{
    // Nothing calls this object: constructing it is enough for events of the bus to be sent.
    AliLog log(account);
    sendEvent(AdLogEvents{QStringLiteral("submit_task_ad_value"), QStringLiteral("value-1 ")});
    sendEvent(AdLogEvents{QString(), QStringLiteral("ignored")});
    waitForEvents(1);
    const Pairs event = logSink->events().first();
    EXPECT_EQ(event.at(event.size() - 2), qMakePair(QStringLiteral("e"), QStringLiteral("submit_task_ad_value")));
    EXPECT_EQ(event.last(), qMakePair(QStringLiteral("ev"), QStringLiteral("value-1 ")));
}

TEST_F(AliLogTest, runTimeIsCountedEverySecondAndStoredEvery31st)
{
    const QString key = QString::fromLatin1(SpKeys::aliLogExtraParams);
    SP::set(key, R"({"firstStartTime":0,"totalGameTime":100})");
    AliLog log(account);
    // The first tick comes one second after construction, and its time replaces the stored start
    // of 0.
    const qint64 firstTick = clock.nowMs() / 1000 + 1;

    clock.advance(30000);
    // After 30 ticks the count is 100 + 30 = 130 in the parameters, while SP still holds 100. The
    // 31st tick writes 131, and the next 31 make 162 with the start time unchanged.
    EXPECT_EQ(SP::getString(key), QStringLiteral(R"({"firstStartTime":0,"totalGameTime":100})"));
    EXPECT_EQ(log.params()["lt"], "130");
    EXPECT_EQ(log.params()["dt"], std::to_string(firstTick));

    clock.advance(1000);
    EXPECT_EQ(SP::getString(key), QStringLiteral(R"({"firstStartTime":%1,"totalGameTime":131})").arg(firstTick));
    clock.advance(31000);
    EXPECT_EQ(SP::getString(key), QStringLiteral(R"({"firstStartTime":%1,"totalGameTime":162})").arg(firstTick));
}

TEST_F(AliLogTest, aDamagedRunTimeRecordStartsTheCountAfresh)
{
    // Text that is no JSON, an object with a wrongly typed field, and JSON that is no object.
    const char *stored[] = {"{not json", R"({"firstStartTime":"x"})", R"([1])"};
    for (const char *text : stored) {
        SCOPED_TRACE(text);
        SP::set(QString::fromLatin1(SpKeys::aliLogExtraParams), text);
        AliLog log(account);
        ASSERT_TRUE(log.record().has_value());
        EXPECT_EQ(log.record()->totalGameTime, 0);
        EXPECT_EQ(log.params()["lt"], "0");
    }
}

} // namespace
