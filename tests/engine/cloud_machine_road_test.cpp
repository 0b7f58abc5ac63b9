#include "engine/cloud_machine_road.h"

#include "road_fixture.h"

#include "engine/private_engine.h"
#include "engine/stable_diffusion_engine.h"
#include "http_double_server.h"
#include "support/test_support.h"

#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

// The cloud's road alone, against recorded controls: the submission's answer, each answer of the
// task poll, the hand-over to the machine, each answer of the machine poll and the download.
class CloudMachineRoadTest : public RoadFixture {
protected:
    CloudMachineRoadTest()
        : RoadFixture(AIEngineKind::server, QStringLiteral("cloud"))
    {
    }
    void SetUp() override
    {
        RoadFixture::SetUp();
        ASSERT_TRUE(server.listen());
        ScriptedEngine::serveDownloads(server, [this] { return downloadStatus; });
        fresh();
    }
    // A new road and a new run, with nothing recorded yet.
    void fresh(bool idleSteps = true)
    {
        renew();
        server.clearRequests();
        road = std::make_unique<CloudMachineRoad>(controls, idleSteps);
    }
    void drive() { TestSupport::runTask(road->drive(run, Json::object({{"prompt", "a"}}))); }
    // The backend took task "t-1": its poll is handed over.
    void submitted()
    {
        controls.submitAnswer = R::taskInfo("t-1");
        run->taskId = QStringLiteral("t-1");
        drive();
        ASSERT_EQ(controls.handed.size(), 1);
    }
    // The task poll sees the download double's address as the machine, which takes the job; the
    // machine's first poll is handed over a second later. Nothing recorded yet.
    void onTheMachine()
    {
        ASSERT_NO_FATAL_FAILURE(submitted());
        engine->progress.replies = {{R::cloudDetail(0, 0, 0, server.baseUrl(), "tok")}};
        engine->machineSubmit.replies = {{R::machine(0)}};
        ASSERT_FALSE(controls.runHanded(run, 0));
        ASSERT_FALSE(controls.runHanded(run));
        clock.advance(1000);
        ASSERT_EQ(controls.handed.last().where, "machine poll");
        controls.calls.clear();
    }

    HttpDoubleServer server;
    int downloadStatus = 200;
    std::unique_ptr<CloudMachineRoad> road;
};

TEST_F(CloudMachineRoadTest, anAcceptedTaskIsPolledEveryThreeSecondsAndKeepsItsSubmissionForTheMachine)
{
    ASSERT_NO_FATAL_FAILURE(submitted());
    EXPECT_EQ(controls.calls, QStringList{"polls cloud task poll 3000"});
    EXPECT_EQ(controls.submitted.value(0), Json::object({{"prompt", "a"}}));
    EXPECT_EQ(run->machineParams, Json::object({{"prompt", "p"}}));
    EXPECT_EQ(run->machineBody, Json::object({{"type", "pixvane_txt2img"}}));
}

TEST_F(CloudMachineRoadTest, aRefusedSubmissionEndsTheRunByItsCode)
{
    const struct {
        const char *name;
        std::optional<AITaskResult> answer;
        QStringList calls;
    } cases[] = {
        {"pictures not uploaded", R::failed(AIResultCode::upload_fail),
         {"report uploadFailed", "upload fail dialog", "fail ''"}},
        {"refused", R::failed(AIResultCode::fail, "busy"), {"failAt cloudRefused AIResultCode.fail,busy"}},
        // The submission threw or its run ended: the driver has dealt with it.
        {"no answer", std::nullopt, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        controls.submitAnswer = c.answer;
        drive();
        EXPECT_EQ(controls.calls, c.calls);
        EXPECT_TRUE(controls.handed.isEmpty());
    }
}

// The task poll asks about the run's task, with the figures of the detail the run holds, and
// moves the run by the backend's answer.
TEST_F(CloudMachineRoadTest, eachAnswerOfTheTaskPollMovesTheRun)
{
    const struct {
        const char *name;
        AITaskResult answer;
        QStringList calls;
    } cases[] = {
        {"failed task", R::cloudDetail(-1), {"failAt cloudTaskFailed"}},
        {"failed poll of a failed task", asFailed(R::cloudDetail(-1)), {"failAt cloudTaskFailed"}},
        {"failed poll", asFailed(R::cloudDetail(40)), {}},
        {"no answer", R::failed(), {}},
        {"generating", R::cloudDetail(40), {"state Generating 0.4"}},
        {"queued", R::cloudDetail(0, 130, 7), {"queued 130 7"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        ASSERT_NO_FATAL_FAILURE(submitted());
        controls.calls.clear();
        AiTaskDetail last;
        last.total = 3;
        last.time = 9;
        last.waitCount = 2;
        run->lastDetail = last;
        engine->progress.replies = {{c.answer}};
        EXPECT_FALSE(controls.runHanded(run));
        EXPECT_EQ(controls.calls, c.calls);
        EXPECT_EQ(engine->progress.asked.value(0),
                  Json::object({{"task_id", "t-1"}, {"last_total", 3}, {"last_time", 9}, {"last_wait_count", 2}}));
        EXPECT_FALSE(run->lastDetail);
        EXPECT_FALSE(run->machineAssigned);
    }
}

// Two polls on their way at once both see the machine: the job goes to it once, and the task's
// polls stop.
TEST_F(CloudMachineRoadTest, aMachineThatTwoPollsSeeIsHandedTheJobOnce)
{
    ASSERT_NO_FATAL_FAILURE(submitted());
    controls.calls.clear();
    run->taskTimer.start([] {}, 3000);
    const AITaskResult machine = R::cloudDetail(0, 0, 0, server.baseUrl(), "tok");
    engine->progress.replies = {{machine, 500}, {machine, 500}};
    QCoro::Task<> first = controls.handed[0].poll(run);
    QCoro::Task<> second = controls.handed[0].poll(run);
    clock.advance(500);
    TestSupport::runTask(std::move(first));
    TestSupport::runTask(std::move(second));
    EXPECT_EQ(controls.calls, (QStringList{"queued 0 0", "tick machine hand-over"}));
    EXPECT_FALSE(run->taskTimer.isRunning());
    EXPECT_EQ(run->machineBody["al_api"], server.baseUrl().toStdString());
    EXPECT_EQ(run->machineBody["al_token"], "tok");
    EXPECT_EQ(run->machineBody["task_id"], "t-1");

    // The hand-over sends the job with the submission's maps; the machine takes it.
    engine->machineSubmit.replies = {{R::machine(0)}};
    EXPECT_FALSE(controls.runHanded(run));
    ASSERT_EQ(engine->machineSubmit.asked.size(), 1);
    EXPECT_EQ(engine->machineSubmit.asked[0], run->machineBody);
    EXPECT_TRUE(run->machineTimer.isRunning());
    clock.advance(999);
    EXPECT_EQ(controls.handed.size(), 2);
    clock.advance(1);
    EXPECT_EQ(controls.handed.last().where, "machine poll");
    clock.advance(3000);
    EXPECT_EQ(controls.handed.size(), 4);
}

// Only the cloud's engine has machines: the job of a run on another engine never leaves, and its
// hand-over fails, which the driver's tick counts as a failed poll.
TEST_F(CloudMachineRoadTest, aRunOnAnEngineWithoutMachinesFailsItsHandOver)
{
    const std::shared_ptr<AbsAIEngine> others[] = {
        std::make_shared<StableDiffusionEngine>(AIEngineItemEntity{}, AIEngineContext{}),
        std::make_shared<PrivateEngine>(AIEngineItemEntity{}, AIEngineContext{}, NetX(), nullptr, PrivateEngine::HostSource{}),
    };
    for (const std::shared_ptr<AbsAIEngine> &other : others) {
        SCOPED_TRACE(AIEngineKindExtension::name(other->kind()).toStdString());
        fresh();
        ASSERT_NO_FATAL_FAILURE(submitted());
        engine->progress.replies = {{R::cloudDetail(0, 0, 0, server.baseUrl(), "tok")}};
        ASSERT_FALSE(controls.runHanded(run, 0));
        ASSERT_EQ(controls.handed.last().where, "machine hand-over");
        run->engine = other;
        EXPECT_TRUE(controls.runHanded(run));
        EXPECT_FALSE(run->machineTimer.isRunning());
        EXPECT_TRUE(server.requests().isEmpty());
    }
}

TEST_F(CloudMachineRoadTest, aMachineThatRefusesTheJobEndsTheRun)
{
    ASSERT_NO_FATAL_FAILURE(submitted());
    engine->progress.replies = {{R::cloudDetail(0, 0, 0, server.baseUrl(), "tok")}};
    engine->machineSubmit.replies = {{R::failed()}};
    ASSERT_FALSE(controls.runHanded(run, 0));
    controls.calls.clear();
    EXPECT_FALSE(controls.runHanded(run));
    EXPECT_EQ(controls.calls, QStringList{"failAt machineRefused"});
    EXPECT_FALSE(run->machineTimer.isRunning());
}

// Before the machine reports progress the bar moves by simulated steps in the main panel and
// stays at 0 in a tool window; a failed poll only ends the run when the machine gave the task up.
TEST_F(CloudMachineRoadTest, eachAnswerOfTheMachinePollMovesTheRun)
{
    const struct {
        const char *name;
        bool idleSteps;
        AITaskResult answer;
        QStringList calls;
    } cases[] = {
        {"nothing yet, main panel", true, R::machine(0), {"step"}},
        {"nothing yet, tool window", false, R::machine(0), {"state Generating 0"}},
        {"generating", true, R::machine(40), {"state Generating 0.4"}},
        {"generating, tool window", false, R::machine(40), {"state Generating 0.4"}},
        {"failed task", true, R::machine(-1), {"failAt machineFailed"}},
        {"task given up", true, asFailed(R::machine(-1)), {"failAt machineFailed"}},
        {"failed poll", true, asFailed(R::machine(40)), {}},
        {"no answer", true, R::failed(), {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        fresh(c.idleSteps);
        ASSERT_NO_FATAL_FAILURE(onTheMachine());
        engine->machineProgress.replies = {{c.answer}};
        EXPECT_FALSE(controls.runHanded(run));
        EXPECT_EQ(controls.calls, c.calls);
        EXPECT_EQ(engine->machineProgress.asked.value(0), Json::object({{"task_id", "t-1"}}));
    }
}

// A machine done with the picture stops its polls; the picture is fetched before the run is
// finished, and a fetch that fails ends the run.
TEST_F(CloudMachineRoadTest, theFinishedPictureIsFetchedBeforeTheRunFinishes)
{
    for (const int status : {200, 404}) {
        SCOPED_TRACE(status);
        downloadStatus = status;
        fresh();
        ASSERT_NO_FATAL_FAILURE(onTheMachine());
        engine->machineProgress.replies = {{R::machine(100)}};
        EXPECT_FALSE(controls.runHanded(run));
        EXPECT_TRUE(run->completing);
        EXPECT_FALSE(run->machineTimer.isRunning());
        EXPECT_EQ(server.requestsTo(QStringLiteral("/api/aiTask/download")).size(), 1);
        if (status == 200) {
            EXPECT_EQ(controls.calls, QStringList{"finish from server"});
            EXPECT_EQ(QImage(folder + "temp_ai.png").size(), QSize(300, 200));
        } else {
            EXPECT_EQ(controls.calls, QStringList{"failAt downloadFailed"});
            EXPECT_FALSE(QFile::exists(folder + "temp_ai.png"));
        }
        // A poll still on its way finds the run completing.
        EXPECT_FALSE(controls.runHanded(run));
        EXPECT_EQ(engine->machineProgress.calls, 1);
    }
}
