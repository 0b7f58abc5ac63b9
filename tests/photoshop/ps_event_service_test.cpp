/*
 * Exercises the event service that answers tool windows and the plug-in. In EventServiceTest a
 * request travels from a PsEvent client, a bare stub or a simulated plug-in process through gRPC
 * to PsEventService, which builds its reply from a shared PsEventProviders set. Fixture and
 * service hold the same set, so a test can add fakes to it while the server runs. An empty
 * optional from ask means the request failed, while an empty msg is still an answer. CloseRuleTest
 * calls the service directly and moves a virtual clock by hand, which makes the half-second limit
 * on closing windows exact.
 */
#include "event_provider_fakes.h"
#include "photoshop_test_support.h"
#include "support/test_support.h"
#include "support/virtual_timer_service.h"

#include "core/event_bus.h"
#include "core/global_events.h"
#include "core/i_wrapper.h"
#include "photoshop/grpc_channel.h"
#include "photoshop/grpc_server.h"
#include "photoshop/ps_event.h"
#include "photoshop/ps_event_providers.h"
#include "photoshop/ps_event_service.h"

#include "photoshop_bridge_services.h"

#include <QProcess>

#include <grpcpp/client_context.h>
#include <grpcpp/create_channel.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using TestSupport::runTask;

namespace {

// Given to the service and used by ask as its default key, so a test that names no key makes an
// accepted request.
const QByteArray secret = "run-secret-0123456789";

// The main window's event service over real gRPC on a free loopback port, with the providers a
// test gives it.
class EventServiceTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The service gets the set while it is still empty; provide fills it later through the
        // same shared pointer. Replacing the pointer instead of its entries would leave the
        // service with the old set.
        service = std::make_shared<PsEventService>(0, secret, providers);
        // Port 0 lets the system pick a free port, so the real number is known only from
        // server.port() after the start.
        ASSERT_TRUE(server.start({service}, QStringLiteral("127.0.0.1"), 0));
    }
    void TearDown() override { server.shutdown(); }

    // Builds a new client for each request and reads the port each time, so it also works after a
    // test has restarted the server on another port.
    std::optional<PsEventReply> ask(const QString &name, const QString &data = {}, const QByteArray &key = secret)
    {
        PsEvent client(NewGrpcChannel(QStringLiteral("127.0.0.1"), server.port()), key);
        return runTask(client.onEvent(name, data));
    }

    // Takes a pointer to the member of PsEventProviders to fill, so one helper serves each kind of
    // provider. The returned pointer shares the fake with the set, which lets a test change it or
    // read what it recorded.
    template<typename Fake, typename Interface>
    std::shared_ptr<Fake> provide(std::shared_ptr<Interface> PsEventProviders::*entry)
    {
        auto fake = std::make_shared<Fake>();
        (*providers).*entry = fake;
        return fake;
    }

    std::shared_ptr<PsEventProviders> providers = std::make_shared<PsEventProviders>();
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
    // The near miss differs from the secret in its last character only, and "short" differs in
    // length as well. An unknown name without the key is refused too, although the same kind of
    // request succeeds with it. The three plug-in events pass with an empty or a wrong key.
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
    provide<FakeCommonParams>(&PsEventProviders::commonParams);
    // Without login data getQiniuDomain fails even with the right key, so the account must be
    // there for the refusal to prove anything about the key.
    provide<FakeAccount>(&PsEventProviders::account);
    for (const Case &c : cases) {
        const auto reply = ask(QString::fromLatin1(c.name), {}, c.key);
        EXPECT_EQ(reply.has_value(), c.answered) << c.name << " with key '" << c.key.constData() << "'";
    }
}

TEST_F(EventServiceTest, requestsAnswerFromTheMainWindowsProviders)
{
    provide<FakeGeneration>(&PsEventProviders::generationState);
    provide<FakeAccount>(&PsEventProviders::account);
    provide<FakeCommonParams>(&PsEventProviders::commonParams);
    provide<FakeStyleCategories>(&PsEventProviders::styleCategories);
    // Replies are compared as text, so the order of the JSON keys and the spacing count too. The
    // domain and the private host come back as bare strings, not as JSON. An unknown name sent
    // with the right key is answered with "success".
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
    // Lists and parameters keep their JSON shape but are empty, and the operation falls back to
    // text_to_pic. The private host is an empty answer, not a failure.
    const std::pair<const char *, QString> cases[] = {
        {"checkIsGenerating", QStringLiteral(R"({"isGenerating":false})")},
        {"getMixStyleList", QStringLiteral(R"({"mixStyleList":[]})")},
        {"getCurrentAIOperate", QStringLiteral(R"({"currentAIOperate":"text_to_pic"})")},
        {"commonParams", QStringLiteral(R"({"commonParams":{}})")},
        {"getPrivateHost", QString()},
        {"saveSubWindowPrompt", QStringLiteral("success")},
    };
    for (const auto &[name, expected] : cases) {
        // The payload is a valid JSON object because saveSubWindowPrompt rejects one it cannot
        // read as an object.
        const auto reply = ask(QString::fromLatin1(name), QStringLiteral("{}"));
        ASSERT_TRUE(reply.has_value()) << name;
        EXPECT_EQ(reply->msg, expected) << name;
    }
    // Without login data the CDN domain is unknown: the tool window must fall back on its own.
    EXPECT_FALSE(ask(QStringLiteral("getQiniuDomain")).has_value());
}

// gRPC's shutdown waits until every call it took is answered, on the UI thread that waits for the
// shutdown. A plug-in event that arrives while the server shuts down is answered at once, without
// that thread; the server started again takes calls to the UI thread as before.
TEST_F(EventServiceTest, aCallArrivingWhileTheServerShutsDownIsAnsweredWithoutTheUiThread)
{
    service->abandonCalls(); // the shutdown's first step
    grpc::Status status;
    // The port is copied before the thread starts, so the thread never touches the server object.
    // The status is written by reference and may be read only after the join.
    std::thread plugin([&, port = server.port()] {
        auto stub = PsEventGrpc::NewStub(
            grpc::CreateChannel("127.0.0.1:" + std::to_string(port), grpc::InsecureChannelCredentials()));
        grpc::ClientContext context;
        // Only a bound for the fault: with it, the call would wait for the UI thread for ever.
        context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(60));
        OnEventRequest request;
        // A plug-in event needs no secret, so the plain stub can send it without any key.
        request.set_name("selection");
        OnEventResponse response;
        status = stub->OnEvent(&context, request, &response);
    });
    plugin.join(); // the UI thread turns no event meanwhile
    // Had the call waited for the UI thread, the deadline would have ended it with
    // DEADLINE_EXCEEDED, so CANCELLED shows that the server itself gave the answer.
    EXPECT_EQ(status.error_code(), grpc::StatusCode::CANCELLED) << status.error_message();

    server.shutdown();
    // The same service object is used again, so this start has to undo the effect of abandonCalls.
    // The request below would fail if calls were still turned away.
    ASSERT_TRUE(server.start({service}, QStringLiteral("127.0.0.1"), 0));
    const auto reply = ask(QStringLiteral("selection"));
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->msg, QStringLiteral("success"));
}

// The service listens before the services its providers adapt exist; each counts from the
// request after it was given.
TEST_F(EventServiceTest, providersGivenAfterTheStartAnswerFromThen)
{
    EXPECT_EQ(ask(QStringLiteral("commonParams"))->msg, QStringLiteral(R"({"commonParams":{}})"));
    EXPECT_FALSE(ask(QStringLiteral("getQiniuDomain")).has_value());
    provide<FakeCommonParams>(&PsEventProviders::commonParams);
    provide<FakeAccount>(&PsEventProviders::account);
    EXPECT_EQ(ask(QStringLiteral("commonParams"))->msg,
              QStringLiteral(R"({"commonParams":{"lang":"zh_CN","token":"tk-1","appversion":12}})"));
    EXPECT_EQ(ask(QStringLiteral("getQiniuDomain"))->msg, QStringLiteral("https://cdn.example.test/pv/"));
}

TEST_F(EventServiceTest, qiniuDomainFailsWhenNothingWasStored)
{
    // The account provider exists but holds no login data, which must give the same failure as
    // having no provider. The private host does not depend on that data and still answers.
    provide<FakeAccount>(&PsEventProviders::account)->stored = false;
    EXPECT_FALSE(ask(QStringLiteral("getQiniuDomain")).has_value());
    EXPECT_TRUE(ask(QStringLiteral("getPrivateHost")).has_value());
}

TEST_F(EventServiceTest, usageEventsAndPromptsArePassedOnAndBadPayloadsFail)
{
    auto log = provide<FakeUsageLog>(&PsEventProviders::usageLog);
    auto history = provide<FakePromptHistory>(&PsEventProviders::promptHistory);

    EXPECT_EQ(ask(QStringLiteral("sendAliLog"), QStringLiteral(R"({"e":"fusion","ev":"start"})"))->msg,
              QStringLiteral("success"));
    // A null "ev" is accepted and passed on as an empty string, as the second entry of expectedLog
    // shows.
    EXPECT_TRUE(ask(QStringLiteral("sendAliLog"), QStringLiteral(R"({"e":"close","ev":null})")).has_value());
    const QString item = QStringLiteral(R"({"promptArr":[{"key":"cat"}],"name":"","time":"1700000000000","negativePromptArr":[]})");
    EXPECT_EQ(ask(QStringLiteral("saveSubWindowPrompt"), item)->msg, QStringLiteral("success"));

    // The payloads fail for different reasons: text that is not JSON, a missing "e", an array
    // instead of an object, and an "ev" that is a number.
    for (const char *payload : {"not json", R"({"ev":"x"})", R"(["e"])", R"({"e":"x","ev":5})"})
        EXPECT_FALSE(ask(QStringLiteral("sendAliLog"), QString::fromUtf8(payload)).has_value()) << payload;
    EXPECT_FALSE(ask(QStringLiteral("saveSubWindowPrompt"), QStringLiteral("{broken")).has_value());
    EXPECT_FALSE(ask(QStringLiteral("saveSubWindowPrompt"), QStringLiteral("[1]")).has_value());

    // The log holds just the two accepted events in the order sent, so nothing from a rejected
    // payload was passed on. The history likewise holds one item after three requests.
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
        // The server answers on this thread, so a blocking wait such as QProcess::waitForFinished
        // would hold up the reply the process is waiting for.
        ASSERT_TRUE(TestSupport::waitUntil([&] { return sim.state() == QProcess::NotRunning; }, 10000));
        EXPECT_EQ(sim.exitCode(), 0) << name;
        // A program that failed to start is also NotRunning, so the printed reply is what proves
        // that the event was sent and answered.
        EXPECT_TRUE(sim.readAllStandardOutput().contains("reply=success")) << name;
    }
    // The macOS focus event is sent last, so the counters are compared after it has arrived. If it
    // never does, the macFocus check below fails.
    TestSupport::waitUntil([&] { return macFocus.size() == 1; }, 30000);
    EXPECT_EQ(selections, 1);
    EXPECT_EQ(focuses, 1);
    EXPECT_EQ(macFocus, QStringList{QStringLiteral("com.adobe.Photoshop")});
}

TEST_F(EventServiceTest, pluginCannotAskForTheLoginToken)
{
    // With this provider the service has a token it could return, so its absence from the output
    // means something. The process passes no key, and the refused request ends it with exit code 1
    // instead of 0.
    provide<FakeCommonParams>(&PsEventProviders::commonParams);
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
        // The virtual clock is installed before a test creates its service, and the fake host is
        // in place for the first close request.
        clock.install();
        providers->openWindows = windows;
    }

    // The reply is the window id when the close is confirmed and an empty string when it is
    // refused.
    QString close(PsEventService &service, const QString &id)
    {
        return runTask(service.onEvent(QStringLiteral("closeSubWindowWindowId"), id));
    }

    VirtualTimerService clock;
    std::shared_ptr<FakeOpenWindows> windows = std::make_shared<FakeOpenWindows>();
    std::shared_ptr<PsEventProviders> providers = std::make_shared<PsEventProviders>();
};

TEST_F(CloseRuleTest, atMostOneCloseIsConfirmedInHalfASecond)
{
    struct Case {
        // Added to the clock just before the row's request, so it counts from the previous row
        // whatever that row's reply was.
        qint64 gap;  // after the last accepted close
        const char *id;
        const char *reply;
    };
    // Counted from the service's start, the requests come at 499, 999, 1299, 1499, 2099, 2299,
    // 2799 and 3299 ms. The one at 1499 is accepted because 500 ms have passed since the close at
    // 999; the refusal at 1299 did not move the last close time. The unknown window at 2099 did
    // move it, so 2299 is only 200 ms later and is refused.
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
    PsEventService service(clock.nowMs(), secret, providers);
    for (const Case &c : cases) {
        clock.advance(c.gap);
        EXPECT_EQ(close(service, QString::fromLatin1(c.id)), QString::fromLatin1(c.reply))
            << "id " << c.id << " after " << c.gap << " ms";
    }
}

TEST_F(CloseRuleTest, startTimeCountsAsTheLastClose)
{
    PsEventService service(clock.nowMs(), secret, providers);
    clock.advance(450);
    EXPECT_EQ(close(service, QStringLiteral("40")), QString());
    // The refused request left the last close time at the service's start, 450 ms ago. The next 50
    // ms therefore complete the 500 and the same id is confirmed.
    EXPECT_EQ(service.lastCloseTime(), clock.nowMs() - 450);
    clock.advance(50);
    EXPECT_EQ(close(service, QStringLiteral("40")), QStringLiteral("40"));
}

TEST_F(CloseRuleTest, withoutTheWindowHostNothingIsConfirmed)
{
    // The whole provider set is null here, not just its window entry, and the service must still
    // answer with an empty reply.
    PsEventService service(0, secret, nullptr);
    EXPECT_EQ(close(service, QStringLiteral("40")), QString());
}
