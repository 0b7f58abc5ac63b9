#include "photoshop_test_support.h"
#include "support/test_support.h"
#include "support/virtual_timer_service.h"

#include "core/event_bus.h"
#include "core/global_events.h"
#include "core/i_wrapper.h"
#include "core/service_registry.h"
#include "photoshop/grpc_channel.h"
#include "photoshop/grpc_server.h"
#include "photoshop/i_account_data_source.h"
#include "photoshop/i_common_params_source.h"
#include "photoshop/i_generation_state_source.h"
#include "photoshop/i_open_windows_source.h"
#include "photoshop/i_prompt_history_sink.h"
#include "photoshop/i_usage_log_sink.h"
#include "photoshop/ps_event.h"
#include "photoshop/ps_event_service.h"

#include <QProcess>

#include <gtest/gtest.h>

using TestSupport::runTask;

namespace {

const QByteArray secret = "run-secret-0123456789";

struct FakeUsageLog : IUsageLogSink {
    QList<QPair<QString, QString>> sent;
    void send(const QString &event, const QString &value) override { sent.append({event, value}); }
};

struct FakeGeneration : IGenerationStateSource {
    bool generating = true;
    bool isGenerating() const override { return generating; }
    QString currentAIOperate() const override { return QStringLiteral("line_draft_coloring"); }
};

struct FakeAccount : IAccountDataSource {
    bool stored = true;
    Json mixStyleList() const override { return Json::parse(R"([{"name":"水墨","id":3}])"); }
    Json artFontStyleList() const override { return Json::parse(R"([{"name":"Bold","id":7}])"); }
    Json promptTypeList() const override
    {
        return Json::parse(R"([{"id":1,"name":"人物","sub":[{"id":11,"name":"脸"}]}])");
    }
    QString qiniuDomain() const override
    {
        if (!stored)
            throw std::runtime_error("no stored login entity");
        return QStringLiteral("https://cdn.example.test/pv/");
    }
    QString privateHost() const override { return QStringLiteral("http://10.0.0.5:8001"); }
};

struct FakeCommonParams : ICommonParamsSource {
    Json commonParams() const override { return Json::parse(R"({"lang":"zh_CN","token":"tk-1","appversion":12})"); }
};

struct FakePromptHistory : IPromptHistorySink {
    QList<Json> added;
    QCoro::Task<> addHistory(Json item) override
    {
        if (!item.is_object())
            throw std::runtime_error("not a history entry");
        added.append(item);
        co_return;
    }
};

struct FakeOpenWindows : IOpenWindowsSource {
    QList<int> ids{40, 60};
    // A copy: QCoro's co_return moves from a non-const lvalue.
    QCoro::Task<QList<int>> openSubWindowIds() override { co_return QList<int>(ids); }
};

// The main window's event service over real gRPC on a free loopback port.
class EventServiceTest : public testing::Test {
protected:
    void SetUp() override
    {
        ServiceRegistry::instance().clearForTests();
        service = std::make_shared<PsEventService>(0, secret);
        ASSERT_TRUE(server.start({service}, QStringLiteral("127.0.0.1"), 0));
    }
    void TearDown() override
    {
        server.shutdown();
        ServiceRegistry::instance().clearForTests();
    }

    std::optional<PsEventReply> ask(const QString &name, const QString &data = {}, const QByteArray &key = secret)
    {
        PsEvent client(NewGrpcChannel(QStringLiteral("127.0.0.1"), server.port()), key);
        return runTask(client.onEvent(name, data));
    }

    template<typename Interface, typename Fake>
    std::shared_ptr<Fake> provide()
    {
        auto fake = std::make_shared<Fake>();
        ServiceRegistry::instance().registerInstance<Interface>(fake);
        return fake;
    }

    std::shared_ptr<PsEventService> service;
    GrpcServer server;
};

} // namespace

TEST_F(EventServiceTest, toolWindowRequestsNeedTheRunSecretPluginEventsDoNot)
{
    struct Case {
        const char *name;
        QByteArray key;
        bool answered;
    };
    const Case cases[] = {
        {"commonParams", secret, true},
        {"commonParams", "", false},
        {"commonParams", "run-secret-0123456788", false},
        {"getQiniuDomain", "short", false},
        {"someUnknownRequest", "", false},
        {"selection", "", true},
        {"focus", "wrong", true},
        {"macos_focus", "", true},
    };
    provide<ICommonParamsSource, FakeCommonParams>();
    provide<IAccountDataSource, FakeAccount>();
    for (const Case &c : cases) {
        const auto reply = ask(QString::fromLatin1(c.name), {}, c.key);
        EXPECT_EQ(reply.has_value(), c.answered) << c.name << " with key '" << c.key.constData() << "'";
    }
}

TEST_F(EventServiceTest, requestsAnswerFromTheMainWindowsProviders)
{
    provide<IGenerationStateSource, FakeGeneration>();
    provide<IAccountDataSource, FakeAccount>();
    provide<ICommonParamsSource, FakeCommonParams>();
    const std::pair<const char *, QString> cases[] = {
        {"checkIsGenerating", QStringLiteral(R"({"isGenerating":true})")},
        {"getMixStyleList", QStringLiteral(R"({"mixStyleList":[{"name":"水墨","id":3}]})")},
        {"getArtFontStyleList", QStringLiteral(R"({"artFontMoreList":[{"name":"Bold","id":7}]})")},
        {"getCurrentAIOperate", QStringLiteral(R"({"currentAIOperate":"line_draft_coloring"})")},
        {"promptTypeList", QStringLiteral(R"({"promptTypeList":[{"id":1,"name":"人物","sub":[{"id":11,"name":"脸"}]}]})")},
        {"commonParams", QStringLiteral(R"({"commonParams":{"lang":"zh_CN","token":"tk-1","appversion":12}})")},
        {"getQiniuDomain", QStringLiteral("https://cdn.example.test/pv/")},
        {"getPrivateHost", QStringLiteral("http://10.0.0.5:8001")},
        {"anUnknownName", QStringLiteral("success")},
    };
    for (const auto &[name, expected] : cases) {
        const auto reply = ask(QString::fromLatin1(name));
        ASSERT_TRUE(reply.has_value()) << name;
        EXPECT_EQ(reply->result, 0);
        EXPECT_EQ(reply->msg, expected) << name;
    }
}

TEST_F(EventServiceTest, withoutProvidersTheAnswersAreNeutral)
{
    const std::pair<const char *, QString> cases[] = {
        {"checkIsGenerating", QStringLiteral(R"({"isGenerating":false})")},
        {"getMixStyleList", QStringLiteral(R"({"mixStyleList":[]})")},
        {"getCurrentAIOperate", QStringLiteral(R"({"currentAIOperate":"text_to_pic"})")},
        {"commonParams", QStringLiteral(R"({"commonParams":{}})")},
        {"getPrivateHost", QString()},
        {"saveSubWindowPrompt", QStringLiteral("success")},
    };
    for (const auto &[name, expected] : cases) {
        const auto reply = ask(QString::fromLatin1(name), QStringLiteral("{}"));
        ASSERT_TRUE(reply.has_value()) << name;
        EXPECT_EQ(reply->msg, expected) << name;
    }
    // Without login data the CDN domain is unknown: the tool window must fall back on its own.
    EXPECT_FALSE(ask(QStringLiteral("getQiniuDomain")).has_value());
}

TEST_F(EventServiceTest, qiniuDomainFailsWhenNothingWasStored)
{
    provide<IAccountDataSource, FakeAccount>()->stored = false;
    EXPECT_FALSE(ask(QStringLiteral("getQiniuDomain")).has_value());
    EXPECT_TRUE(ask(QStringLiteral("getPrivateHost")).has_value());
}

TEST_F(EventServiceTest, usageEventsAndPromptsArePassedOnAndBadPayloadsFail)
{
    auto log = provide<IUsageLogSink, FakeUsageLog>();
    auto history = provide<IPromptHistorySink, FakePromptHistory>();

    EXPECT_EQ(ask(QStringLiteral("sendAliLog"), QStringLiteral(R"({"e":"fusion","ev":"start"})"))->msg,
              QStringLiteral("success"));
    EXPECT_TRUE(ask(QStringLiteral("sendAliLog"), QStringLiteral(R"({"e":"close","ev":null})")).has_value());
    const QString item = QStringLiteral(R"({"promptArr":[{"key":"cat"}],"name":"","time":"1700000000000","negativePromptArr":[]})");
    EXPECT_EQ(ask(QStringLiteral("saveSubWindowPrompt"), item)->msg, QStringLiteral("success"));

    for (const char *payload : {"not json", R"({"ev":"x"})", R"(["e"])", R"({"e":"x","ev":5})"})
        EXPECT_FALSE(ask(QStringLiteral("sendAliLog"), QString::fromUtf8(payload)).has_value()) << payload;
    EXPECT_FALSE(ask(QStringLiteral("saveSubWindowPrompt"), QStringLiteral("{broken")).has_value());
    EXPECT_FALSE(ask(QStringLiteral("saveSubWindowPrompt"), QStringLiteral("[1]")).has_value());

    const QList<QPair<QString, QString>> expectedLog = {{"fusion", "start"}, {"close", ""}};
    EXPECT_EQ(log->sent, expectedLog);
    ASSERT_EQ(history->added.size(), 1);
    EXPECT_EQ(history->added[0]["time"], "1700000000000");
}

TEST_F(EventServiceTest, pluginEventsFromThePluginProcessReachTheBus)
{
    int selections = 0, focuses = 0;
    QStringList macFocus;
    // The subscriptions end with the test, before the counters they write to.
    IWrapper listeners;
    listeners.registerEvent<PsSelectionEvent>([&](const PsSelectionEvent &) { ++selections; });
    listeners.registerEvent<PsFocusEvent>([&](const PsFocusEvent &) { ++focuses; });
    listeners.registerEvent<MacPsFocusEvent>([&](const MacPsFocusEvent &e) { macFocus.append(e.text); });

    const std::pair<const char *, const char *> sends[] = {{"selection", ""}, {"focus", ""}, {"macos_focus", "com.adobe.Photoshop"}};
    for (const auto &[name, data] : sends) {
        QProcess sim;
        sim.start(QStringLiteral(PS_SIM_PATH), {QStringLiteral("--send-event"), QString::fromLatin1(name),
                                                 QStringLiteral("--data"), QString::fromLatin1(data),
                                                 QStringLiteral("--event-port"), QString::number(server.port())});
        ASSERT_TRUE(TestSupport::waitUntil([&] { return sim.state() == QProcess::NotRunning; }, 10000));
        EXPECT_EQ(sim.exitCode(), 0) << name;
        EXPECT_TRUE(sim.readAllStandardOutput().contains("reply=success")) << name;
    }
    TestSupport::waitUntil([&] { return macFocus.size() == 1; }, 2000);
    EXPECT_EQ(selections, 1);
    EXPECT_EQ(focuses, 1);
    EXPECT_EQ(macFocus, QStringList{QStringLiteral("com.adobe.Photoshop")});
}

TEST_F(EventServiceTest, pluginCannotAskForTheLoginToken)
{
    provide<ICommonParamsSource, FakeCommonParams>();
    QProcess sim;
    sim.start(QStringLiteral(PS_SIM_PATH), {QStringLiteral("--send-event"), QStringLiteral("commonParams"),
                                             QStringLiteral("--event-port"), QString::number(server.port())});
    ASSERT_TRUE(TestSupport::waitUntil([&] { return sim.state() == QProcess::NotRunning; }, 10000));
    EXPECT_EQ(sim.exitCode(), 1);
    EXPECT_FALSE(sim.readAllStandardOutput().contains("tk-1"));
}

// The close rule, on the service itself with a virtual clock.
class CloseRuleTest : public testing::Test {
protected:
    void SetUp() override
    {
        ServiceRegistry::instance().clearForTests();
        clock.install();
        ServiceRegistry::instance().registerInstance<IOpenWindowsSource>(windows);
    }
    void TearDown() override { ServiceRegistry::instance().clearForTests(); }

    QString close(PsEventService &service, const QString &id)
    {
        return runTask(service.onEvent(QStringLiteral("closeSubWindowWindowId"), id));
    }

    VirtualTimerService clock;
    std::shared_ptr<FakeOpenWindows> windows = std::make_shared<FakeOpenWindows>();
};

TEST_F(CloseRuleTest, atMostOneCloseIsConfirmedInHalfASecond)
{
    struct Case {
        qint64 gap;  // after the last accepted close
        const char *id;
        const char *reply;
    };
    const Case cases[] = {
        {499, "40", ""},     // too soon
        {500, "40", "40"},   // exactly 500 ms later: accepted
        {300, "60", ""},     // a second window 300 ms after the first
        {200, "60", "60"},   // 500 ms after the first: accepted
        {600, "99", ""},     // not open: refused, but counts as the last close
        {200, "40", ""},     // 200 ms after the refused one
        {500, "x40", ""},    // not a decimal id
        {500, "60", "60"},
    };
    PsEventService service(clock.nowMs(), secret);
    for (const Case &c : cases) {
        clock.advance(c.gap);
        EXPECT_EQ(close(service, QString::fromLatin1(c.id)), QString::fromLatin1(c.reply))
            << "id " << c.id << " after " << c.gap << " ms";
    }
}

TEST_F(CloseRuleTest, startTimeCountsAsTheLastClose)
{
    PsEventService service(clock.nowMs(), secret);
    clock.advance(450);
    EXPECT_EQ(close(service, QStringLiteral("40")), QString());
    EXPECT_EQ(service.lastCloseTime(), clock.nowMs() - 450);
    clock.advance(50);
    EXPECT_EQ(close(service, QStringLiteral("40")), QStringLiteral("40"));
}

TEST_F(CloseRuleTest, withoutTheWindowHostNothingIsConfirmed)
{
    ServiceRegistry::instance().clearForTests();
    PsEventService service(0, secret);
    EXPECT_EQ(close(service, QStringLiteral("40")), QString());
}
