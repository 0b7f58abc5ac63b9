/*
 * Runs whole generations of the driver through the cloud and private engines of the shared
 * fixture, and watches the outcome at two ends: what the recording host was told, and which
 * requests the backend double received. A test picks an engine with make(), which builds the
 * driver and its parameters, then start() begins a run and hands its drive call to the fixture.
 * After that driveUntil() keeps things going until a condition holds. The order matters, since the
 * driver does not exist before make().
 */
#include "task_engine_fixture.h"

#include "backend_double.h"
#include "core/event_bus.h"
#include "engine/ai_panel_manager.h"
#include "engine/api_task_remover.h"
#include "engine/generation_driver.h"
#include "model/image_list_item.h"
#include "net/ai_apis.h"

#include <QFile>
#include <QImage>

namespace {

// Toasts and dialogs go to the same list, shown, so one comparison proves both that the expected
// notice came and that no other did.
struct Host : IGenerationHost {
    void refresh() override {}
    void addResult(std::shared_ptr<ImageListItem> item) override { results.append(item); }
    void usage(const QString &event, const QString &text) override { usages.append(event + ":" + text); }
    void toast(const QString &text) override { shown.append(text); }
    void showAIFailDialog() override { shown.append("ai_fail"); }
    void showNoControlNetDialog() override { shown.append("no_controlnet"); }
    void showUploadFailDialog() override { shown.append("upload_fail"); }
    void showNoticeDialog(const QString &text) override { shown.append(text); }
    QList<std::shared_ptr<ImageListItem>> results;
    QStringList usages;
    QStringList shown;
};

} // namespace

// The generation driver with the real cloud and private engines against the backend's task
// queue, a generation machine and a group's task server: whole generations and their cancels.
class GenerationDriverTaskTest : public TaskEngineFixture {
protected:
    void make(std::shared_ptr<AbsAIEngine> engine)
    {
        GenerationDriver::Collaborators c;
        c.holder = holder;
        c.engine = [engine] { return engine; };
        c.host = host;
        c.remover = std::make_shared<ApiTaskRemover>(AIApis(netx));
        c.storage = storage;
        // Texts come back as their keys, so a completion toast reads tip_ai_complete here.
        c.lang = [](const QString &key) { return key; };
        driver = std::make_unique<GenerationDriver>(std::move(c));
        params.pid = QStringLiteral("g-17");
        params.type = AIOperateKey::similarity_graph;
        params.outputFolder = folder + "/";
        params.ai_file_name = QStringLiteral("ai.png");
        config.size_ai = {64, 48};
        config.size_expend = {64, 48};
    }
    void start(AIEngineKind kind)
    {
        run = driver->begin();
        drive(driver->drive(run, kind, requestMap(), params, config), 100);
    }
    bool ended() const { return holder->genState == EnumAIState::Normal; }

    std::shared_ptr<AIPanelManager> holder = std::make_shared<AIPanelManager>(EventBus::instance(), LangLookup{},
                                                                              AIPanelManager::JsxSender{});
    std::shared_ptr<Host> host = std::make_shared<Host>();
    std::unique_ptr<GenerationDriver> driver;
    std::shared_ptr<GenerationDriver::Run> run;
    Params params;
    PSConfig config;
};

TEST_F(GenerationDriverTaskTest, cloudGenerationRunsFromTheQueueToTheMachinesPictureWithItsSmallCopy)
{
    make(cloud);
    start(AIEngineKind::server);
    EXPECT_EQ(holder->genState, EnumAIState::Sorting);
    // The second half lets a failed run end the wait as soon as it is Normal again with a notice;
    // the assertion below then prints the usage events as the reason.
    driveUntil([this] { return !host->results.isEmpty() || (ended() && !host->shown.isEmpty()); }, 100);
    ASSERT_EQ(host->results.size(), 1) << host->usages.join("|").toStdString();
    // The result may reach the host before the state is Normal again, so the end has its own wait.
    driveUntil([this] { return ended(); }, 100);
    EXPECT_FALSE(QImage(folder + "/ai.png").isNull());
    EXPECT_EQ(QImage(folder + "/resize_ai.png").width(), 150);
    EXPECT_EQ(host->shown, QStringList{"tip_ai_complete"});
    EXPECT_TRUE(backend->requests("api/aiTask/taskDel").isEmpty());
}

TEST_F(GenerationDriverTaskTest, privateGenerationEndsWithThePictureOfTheLastReplyAndNoSmallCopy)
{
    make(privateEngine);
    start(AIEngineKind::private_server);
    driveUntil([this] { return !host->results.isEmpty() || (ended() && !host->shown.isEmpty()); }, 100);
    ASSERT_EQ(host->results.size(), 1) << host->usages.join("|").toStdString();
    EXPECT_FALSE(QImage(folder + "/ai.png").isNull());
    EXPECT_FALSE(QFile::exists(folder + "/resize_ai.png"));
}

TEST_F(GenerationDriverTaskTest, aCloudFailureOnTheMachineEndsNormalAndDeletesTheTaskOnTheBackend)
{
    make(cloud);
    machine->setOutcome(AiMachineDouble::Outcome::fails);
    start(AIEngineKind::server);
    driveUntil([this] { return ended(); }, 100);
    EXPECT_EQ(host->shown, QStringList{"ai_fail"});
    EXPECT_TRUE(host->results.isEmpty());
    // The run can be Normal before the delete request has arrived, so the request is waited for
    // and then counted, which would show a double delete.
    driveUntil([this] { return !backend->requests("api/aiTask/taskDel").isEmpty(); }, 100);
    ASSERT_EQ(backend->requests("api/aiTask/taskDel").size(), 1);
}

TEST_F(GenerationDriverTaskTest, cancellingAQueuedCloudTaskDeletesItOnTheBackend)
{
    make(cloud);
    start(AIEngineKind::server);
    ASSERT_EQ(holder->genState, EnumAIState::Sorting);
    driver->cancel();
    EXPECT_TRUE(ended());
    driveUntil([this] { return !backend->requests("api/aiTask/taskDel").isEmpty(); }, 0);
    ASSERT_EQ(backend->requests("api/aiTask/taskDel").size(), 1);
    // A cancel by the user ends without toast or dialog, unlike the failure above.
    EXPECT_TRUE(host->shown.isEmpty());
}
