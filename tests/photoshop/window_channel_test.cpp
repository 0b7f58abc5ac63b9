/*
 * Checks what a tool window gets from the main window over gRPC, and what it falls back to when no
 * answer comes. The fixture runs a real event service on loopback over fake providers; tests reach
 * it from a separate probe process or through channels in this process, then compare the answers
 * with what the fakes recorded. The deadline test at the end uses a server of its own that accepts
 * calls and stays silent.
 */
#include "event_provider_fakes.h"
#include "support/reserved_port.h"
#include "support/test_support.h"

#include "grpc_callback_hold.h"

#include "core/constants.h"
#include "core/run_secret.h"
#include "model/history_list_item.h"
#include "photoshop/event_secret.h"
#include "photoshop/grpc_channel.h"
#include "photoshop/grpc_server.h"
#include "photoshop/grpc_window_channel.h"
#include "photoshop/i_art_style_categories.h"
#include "photoshop/ps_event.h"
#include "photoshop/ps_event_service.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <grpcpp/generic/async_generic_service.h>
#include <grpcpp/security/server_credentials.h>
#include <grpcpp/server.h>
#include <grpcpp/server_builder.h>

#include <gtest/gtest.h>

using TestSupport::runTask;

namespace {

// The optional tells "never replaced" from "replaced with an empty list", which mixStyleList()
// alone could not show.
struct StyleCategories : IArtStyleCategories {
    std::optional<QList<MixType>> replaced;
    void replaceMixStyleList(const QList<MixType> &list) override { replaced = list; }
    QList<MixType> mixStyleList() const override { return replaced.value_or(QList<MixType>()); }
};

Json runProbe(const QProcessEnvironment &environment)
{
    QProcess probe;
    probe.setProcessEnvironment(environment);
    probe.start(TestSupport::helperPath(QStringLiteral("tool_window_probe")));
    EXPECT_TRUE(TestSupport::waitUntil([&] { return probe.state() == QProcess::NotRunning; }, 20000));
    // With exceptions turned off, output that is no JSON gives a discarded value. Callers
    // therefore assert is_object() first, which also catches a probe that died before printing.
    return Json::parse(probe.readAllStandardOutput().toStdString(), nullptr, false);
}

} // namespace

// A main window serving its event service on loopback, with every provider, to tool-window
// processes and to channels of this process.
class WindowChannelTest : public testing::Test {
protected:
    // The order matters: the service needs the secret, and the environment needs the port, which
    // is known only once the server has started on port 0.
    void SetUp() override
    {
        secret = RunSecret::make();
        service = std::make_shared<PsEventService>(0, secret, main.providers());
        ASSERT_TRUE(server.start({service}, QStringLiteral("127.0.0.1"), 0));
        environment = QProcessEnvironment::systemEnvironment();
        // What the window host hands each tool window it starts.
        environment.insert(QStringLiteral("PIXVANE_EVENT_PORT"), QString::number(server.port()));
        environment.insert(QString::fromLatin1(EventSecret::environmentVariable), QString::fromLatin1(secret));
        // Differs from the domain the fake main window gives, so a test can tell a real answer
        // from the fallback.
        environment.insert(QStringLiteral("PIXVANE_CDN_URL"), QStringLiteral("https://built-in.example.test/"));
    }
    void TearDown() override
    {
        server.shutdown();
    }

    // The port is a parameter so that a test can aim the same secret at the real server or at a
    // port where nobody answers.
    std::shared_ptr<PsEvent> client(int port) const
    {
        return std::make_shared<PsEvent>(NewGrpcChannel(QStringLiteral("127.0.0.1"), port), secret);
    }

    // Declared first, so it is destroyed last, after the server and the service built on its
    // providers.
    FakeMainWindow main;
    QByteArray secret;
    std::shared_ptr<PsEventService> service;
    GrpcServer server;
    QProcessEnvironment environment;
};

TEST_F(WindowChannelTest, toolWindowProcessGetsTheMainWindowsData)
{
    const Json answers = runProbe(environment);
    ASSERT_TRUE(answers.is_object());
    EXPECT_EQ(answers["commonParams"]["token"], "tk-1");
    EXPECT_EQ(answers["commonParams"]["lang"], "zh_CN");
    EXPECT_EQ(answers["qiniuDomain"], "https://cdn.example.test/pv/");
    EXPECT_EQ(answers["privateHost"], "http://10.0.0.5:8001");
    EXPECT_EQ(answers["currentAIOperate"], "line_draft_coloring");
    EXPECT_EQ(answers["isGenerating"], true);
    EXPECT_EQ(answers["mixStyleList"], Json::parse(R"([{"name":"水墨","id":3}])"));
    EXPECT_EQ(answers["promptTypeList"][0]["sub"][0]["name"], "脸");
    EXPECT_EQ(answers["savedPrompt"], true);
    EXPECT_EQ(answers["close"], "40");
    // The probe's "true" is only the caller's view; the fake's record shows that the prompt
    // arrived, and just once.
    ASSERT_EQ(main.promptHistory->added.size(), 1);
    EXPECT_EQ(main.promptHistory->added[0]["name"], "from a tool window");
}

TEST_F(WindowChannelTest, toolWindowWithoutTheSecretGetsOnlyItsFallbacks)
{
    for (const char *key : {"", "0123"}) {
        QProcessEnvironment stranger = environment;
        // A key with characters replaces the secret with a wrong one; an empty key takes the
        // variable away, as for a process the window host did not start.
        if (*key)
            stranger.insert(QString::fromLatin1(EventSecret::environmentVariable), QString::fromLatin1(key));
        else
            stranger.remove(QString::fromLatin1(EventSecret::environmentVariable));
        const Json answers = runProbe(stranger);
        ASSERT_TRUE(answers.is_object()) << key;
        EXPECT_EQ(answers["commonParams"], Json::object());
        EXPECT_EQ(answers["qiniuDomain"], "https://built-in.example.test/");
        EXPECT_EQ(answers["privateHost"], "");
        EXPECT_EQ(answers["currentAIOperate"], "text_to_pic");
        EXPECT_EQ(answers["isGenerating"], false);
        EXPECT_EQ(answers["close"], "");
        EXPECT_EQ(answers["savedPrompt"], false);
    }
    // Checked after both runs: a refused prompt must not reach the history, whatever the probe was
    // told.
    EXPECT_TRUE(main.promptHistory->added.isEmpty());
}

TEST_F(WindowChannelTest, toolWindowWithoutMainWindowGetsItsFallbacks)
{
    const ReservedPort nobody;
    // Replaces the real port set in SetUp; the secret stays right, so the missing server alone
    // causes the fallbacks.
    environment.insert(QStringLiteral("PIXVANE_EVENT_PORT"), QString::number(nobody.port()));
    const Json answers = runProbe(environment);
    ASSERT_TRUE(answers.is_object());
    EXPECT_EQ(answers["commonParams"], Json::object());
    EXPECT_EQ(answers["qiniuDomain"], "https://built-in.example.test/");
    EXPECT_EQ(answers["privateHost"], "");
    EXPECT_EQ(answers["currentAIOperate"], "text_to_pic");
    EXPECT_EQ(answers["mixStyleList"], Json::array());
    EXPECT_EQ(answers["close"], "");
}

TEST_F(WindowChannelTest, styleCategoriesAreReplacedOnlyByAnAnswer)
{
    auto categories = std::make_shared<StyleCategories>();
    const ReservedPort nobody;
    // The absent main window comes first, while the categories are still untouched: its empty
    // fallback list must not overwrite what a window holds.
    GrpcWindowChannel absent(client(nobody.port()), categories);
    EXPECT_TRUE(runTask(absent.getMixStyleList()).isEmpty());
    EXPECT_FALSE(categories->replaced.has_value());

    GrpcWindowChannel channel(client(server.port()), categories);
    const QList<MixType> list = runTask(channel.getMixStyleList());
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0].name, QStringLiteral("水墨"));
    ASSERT_TRUE(categories->replaced.has_value());
    // The same answer must reach both the caller and the categories.
    EXPECT_EQ(categories->replaced->value(0).id, 3);

    // A window that keeps no categories still gets the list.
    GrpcWindowChannel bare(client(server.port()));
    EXPECT_EQ(runTask(bare.getMixStyleList()).size(), 1);
}

TEST_F(WindowChannelTest, promptsAndUsageEventsReachTheMainWindow)
{
    GrpcWindowChannel channel(client(server.port()));
    HistoryListItem item = HistoryListItem::fromJson(Json::parse(
        R"({"promptArr":[{"key":"cat","value":"猫"}],"name":"","time":"1700000000456","negativePromptArr":[]})"));
    EXPECT_TRUE(runTask(channel.saveSubWindowPrompt(item)));
    ASSERT_EQ(main.promptHistory->added.size(), 1);
    EXPECT_EQ(main.promptHistory->added[0]["time"], "1700000000456");

    channel.sendAliLog(QStringLiteral("fusion"), QStringLiteral("start"));
    // sendAliLog gives no task to wait for, so the test polls until the event shows up in the
    // fake.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !main.usageLog->sent.isEmpty(); }));
    EXPECT_EQ(main.usageLog->sent.value(0), qMakePair(QStringLiteral("fusion"), QStringLiteral("start")));

    // Keep these two calls next to each other: the second expects the empty answer that a quick
    // repeat for the same window gets.
    EXPECT_EQ(runTask(channel.closeSubWindowWindowId(40)), QStringLiteral("40"));
    EXPECT_EQ(runTask(channel.closeSubWindowWindowId(40)), QString());  // within half a second
}

namespace {

// A main window that takes every request and answers none (busy, or hung) until the caller gives
// up on it.
class SilentMainWindow : public grpc::CallbackGenericService {
public:
    SilentMainWindow()
    {
        GrpcCallbackHold::take();
        grpc::ServerBuilder builder;
        // Port 0 again: BuildAndStart writes the bound port to m_port, which stays 0 if binding
        // fails, and the test asserts on that.
        builder.AddListeningPort("127.0.0.1:0", grpc::InsecureServerCredentials(), &m_port);
        // A generic service receives calls of any method name, so no event method needs to be
        // implemented here.
        builder.RegisterCallbackGenericService(this);
        m_server = builder.BuildAndStart();
    }
    // A deadline of now cancels calls still open at once; without one, Shutdown would wait for
    // calls that never finish by themselves.
    ~SilentMainWindow() override { m_server->Shutdown(std::chrono::system_clock::now()); }
    int port() const { return m_port; }

    grpc::ServerGenericBidiReactor *CreateReactor(grpc::GenericCallbackServerContext *) override
    {
        // The reactor owns itself: gRPC calls OnDone last, and the reactor deletes itself there.
        return new Reactor;
    }

private:
    class Reactor : public grpc::ServerGenericBidiReactor {
    public:
        Reactor() { StartRead(&m_request); }
        // Neither writes nor finishes, so the call stays open and the caller hears nothing.
        void OnReadDone(bool) override {}
        // Comes when the caller's deadline passes or the server shuts down. Finish is still
        // needed, as OnDone follows only after it and the reactor would otherwise leak.
        void OnCancel() override { Finish(grpc::Status::CANCELLED); }
        void OnDone() override { delete this; }

    private:
        // A member because the read fills it after StartRead has returned.
        grpc::ByteBuffer m_request;
    };

    int m_port = 0;
    std::unique_ptr<grpc::Server> m_server;
};

} // namespace

// The start-up questions to a main window that does not answer end at their deadline with their
// fallbacks, instead of waiting on.
TEST(WindowChannelDeadline, startupQuestionsToAMainWindowThatDoesNotAnswer_endWithTheirFallbacks)
{
    SilentMainWindow silent;
    ASSERT_GT(silent.port(), 0);
    // Any secret will do, since this server checks none.
    GrpcWindowChannel channel(std::make_shared<PsEvent>(NewGrpcChannel(QStringLiteral("127.0.0.1"), silent.port()), "secret"));
    // Far below the 5000 given to runTask, so a question that ignored the deadline would run into
    // that limit instead of passing slowly.
    channel.setStartupDeadline(300);
    // The expected value is this process's own constant: the fixture's CDN address is set only in
    // the environment handed to probes.
    EXPECT_EQ(runTask(channel.getQiniuDomain(), 5000), Constants::qiniuDomain());
    EXPECT_EQ(runTask(channel.getPrivateHost(), 5000), QString());
}
