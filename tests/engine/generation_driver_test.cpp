/*
 * Plays generations against scripted replies, on a clock that moves when a test advances it, and
 * checks the shared state in holder, the files in the export folder and what the recording host
 * and remover were told. A test calls make() to build engine and driver together, fills the
 * engine's reply lists, then begins a run with start(), or startDetached() when the submit reply
 * is delayed. advance() fires the polls, while waitNormal() and waitUntil() wait for downloads and
 * file work without moving the clock. Host and remover must be replaced before make(), because the
 * driver receives the pointers held at that moment.
 */
#include "engine/generation_driver.h"

#include "picture_fixtures.h"
#include "scripted_engine.h"

#include "core/error_guard.h"
#include "core/event_bus.h"
#include "engine/ai_panel_manager.h"
#include "engine/generation_host.h"
#include "http_double_server.h"
#include "model/image_list_item.h"
#include "net/assets_cloud_storage.h"
#include "support/test_support.h"
#include "support/virtual_timer_service.h"

#include <QDir>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

using PictureFixtures::pngOf;
using TestSupport::drainEvents;

namespace {

const QString failText = QStringLiteral("AI failed");
const QString doneText = QStringLiteral("done");

// Toasts, dialogs and usage events are kept apart, so a test can demand one exact dialog and still
// allow further usage events. A notice dialog is stored with the prefix notice: to tell its free
// text from the fixed dialog names.
struct RecordingHost : IGenerationHost {
    void refresh() override { ++refreshes; }
    void addResult(std::shared_ptr<ImageListItem> item) override { results.append(item); }
    void usage(const QString &event, const QString &text) override { usages.append(event + ":" + text); }
    void toast(const QString &text) override { toasts.append(text); }
    void showAIFailDialog() override { dialogs.append("ai_fail"); }
    void showNoControlNetDialog() override { dialogs.append("no_controlnet"); }
    void showUploadFailDialog() override { dialogs.append("upload_fail"); }
    void showNoticeDialog(const QString &text) override { dialogs.append("notice:" + text); }

    int refreshes = 0;
    QList<std::shared_ptr<ImageListItem>> results;
    QStringList usages;
    QStringList toasts;
    QStringList dialogs;
};

// A tool window's host: where each usage event went, and the hooks of the tool windows.
struct ToolHost : RecordingHost {
    // Usage events routed as own land in own, those of other routes in the inherited usages list,
    // which stands for the main window's log.
    void routedUsage(UsageRoute route, const QString &event, const QString &text) override
    {
        (route == UsageRoute::own ? own : usages).append(event + ":" + text);
    }
    void ending(bool success) override { endings.append(success ? "success" : "failure"); }
    void submitted(std::shared_ptr<ImageListItem> item) override { submittedItems.append(item); }
    void dismissCancelQuestion() override { ++dismissed; }

    QStringList own;
    QStringList endings;
    QList<std::shared_ptr<ImageListItem>> submittedItems;
    int dismissed = 0;
};

// Keeps the kind beside the id, because a task has to be deleted on the server that made it; the
// list also shows a task deleted twice.
struct RecordingRemover : IAITaskRemover {
    void deleteTask(AIEngineKind kind, const QString &taskId) override { deleted.append({kind, taskId}); }
    QList<std::pair<AIEngineKind, QString>> deleted;
};

} // namespace

// The generation driver on the virtual clock against a scripted task server: every road, its
// timers, its failures and the ends that must come exactly once.
class GenerationDriverTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The clock is installed before make() creates a driver, so the driver's timers run on
        // virtual time.
        clock.install();
        ASSERT_TRUE(server.listen());
        // The lambda reads downloadStatus when it is called, so a case can still choose 404 after
        // SetUp().
        ScriptedEngine::serveDownloads(server, [this] { return downloadStatus; });
        folder = TestSupport::dataDir() + "/export/1700000000001/";
        // Pictures left by an earlier run would make the file checks pass or fail for the wrong
        // reason.
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        params.pid = QStringLiteral("1700000000001");
        params.type = AIOperateKey::similarity_graph;
        params.outputFolder = folder;
        params.ai_file_name = QStringLiteral("ai.png");
        params.config_file_name = QStringLiteral("config.json");
    }

    // A call replaces engine and driver but keeps the holder, so the state a previous run left in
    // it carries over. Without a profile the collaborators' default stays in place, which the
    // tests treat as the main window's behaviour.
    void make(AIEngineKind kind, std::optional<GenerationDriver::Profile> profile = std::nullopt)
    {
        engine = std::make_shared<ScriptedEngine>(kind, AIEngineContext{});
        GenerationDriver::Collaborators c;
        c.holder = holder;
        // Returns whatever the field holds at the time of the call, not the engine of this moment;
        // a later test swaps the field to prove that a run does not follow it.
        c.engine = [this] { return engine; };
        c.host = host;
        if (profile)
            c.profile = *profile;
        c.remover = remover;
        c.storage = std::make_shared<AssetsCloudStorage>();
        // Two keys get fixed texts the tests compare with; another key comes back unchanged, so an
        // unexpected text can be recognised by its key.
        c.lang = [](const QString &key) {
            if (key == QLatin1String("tip_ai_create_fail"))
                return failText;
            if (key == QLatin1String("tip_ai_complete"))
                return doneText;
            return key;
        };
        driver = std::make_unique<GenerationDriver>(std::move(c));
    }

    // Returns once the submit was answered and the run set up; the polls then wait for advance().
    // The clock does not move here, so a delayed submit reply would not arrive within the time
    // limit.
    void start()
    {
        run = driver->begin();
        TestSupport::runTask(driver->drive(run, engine->kind(), Json::object({{"prompt", "a"}}), params, config), 5000);
    }
    // Starts the drive without waiting for it (its first reply may be held on the clock).
    void startDetached()
    {
        run = driver->begin();
        ErrorGuard::spawn("test drive", [this]() -> QCoro::Task<> {
            auto driving = driver->drive(run, engine->kind(), Json::object({{"prompt", "a"}}), params, config);
            co_await driving;
        });
        // Lets the drive run up to the point where it waits for its reply, so the state can be
        // checked right after the call.
        drainEvents();
    }
    // Moves the clock in steps of at most 100 ms and handles events after each, so the reply to
    // one poll is processed before a later timer is due. advance(250) makes steps of 100, 100 and
    // 50; one big jump could fire several polls before the first answer is seen.
    void advance(qint64 ms)
    {
        for (qint64 done = 0; done < ms; done += 100) {
            clock.advance(std::min<qint64>(100, ms - done));
            drainEvents(3);
        }
    }
    // Waits without advancing the virtual clock, which gives downloads and picture files time to
    // finish but does not bring on another poll.
    bool waitNormal(int timeoutMs = 5000)
    {
        return TestSupport::waitUntil([this] { return holder->genState == EnumAIState::Normal; }, timeoutMs);
    }
    // The download double also serves as the machine's address in the scripted details, so a
    // finished picture is fetched from it.
    QString machineApi() const { return server.baseUrl(); }

    VirtualTimerService clock;
    HttpDoubleServer server;
    int downloadStatus = 200;
    QString folder;
    Params params;
    // Nothing widened: the result is the engine's picture as it came.
    PSConfig config = [] {
        PSConfig c;
        c.size_ai = {300, 200};
        c.size_expend = {300, 200};
        return c;
    }();
    std::shared_ptr<AIPanelManager> holder = std::make_shared<AIPanelManager>(EventBus::instance(), LangLookup{},
                                                                              AIPanelManager::JsxSender{});
    std::shared_ptr<RecordingHost> host = std::make_shared<RecordingHost>();
    std::shared_ptr<RecordingRemover> remover = std::make_shared<RecordingRemover>();
    std::shared_ptr<ScriptedEngine> engine;
    std::unique_ptr<GenerationDriver> driver;
    // Holds the latest run after it ended, so its timers and finished flag can still be read; a
    // test about a run's lifetime has to overwrite it first.
    std::shared_ptr<GenerationDriver::Run> run;
};

// Task polls come at 1 s and then at 3, 6 and 9 s; the machine, submitted at 9 s, is polled at 10,
// 12 and 15 s.
TEST_F(GenerationDriverTest, cloudGenerationQueuesTakesAMachineAndEndsWithTheDownloadedPicture)
{
    make(AIEngineKind::server);
    engine->submit.replies = {{ScriptedEngine::taskInfo("t-1")}};
    // The second figure is the wait in seconds, the third the wait count. 119 and 130 lie on
    // either side of the point where the state changes from Generating to Sorting, and 3700 is
    // past an hour. The fourth reply alone carries a machine address and token, and that ends the
    // task polls.
    engine->progress.replies = {{ScriptedEngine::cloudDetail(0, 119, 4)},
                                {ScriptedEngine::cloudDetail(0, 130, 7)},
                                {ScriptedEngine::cloudDetail(0, 3700, 7)},
                                {ScriptedEngine::cloudDetail(0, 10, 0, machineApi(), "tok")}};
    engine->machineSubmit.replies = {{ScriptedEngine::machine(0)}};
    engine->machineProgress.replies = {{ScriptedEngine::machine(0)}, {ScriptedEngine::machine(40)},
                                       {ScriptedEngine::machine(100)}};
    start();
    EXPECT_EQ(holder->genState, EnumAIState::Sorting);
    EXPECT_EQ(run->taskId, "t-1");

    advance(1000);  // first poll: a short wait shows as generating
    EXPECT_EQ(holder->genState, EnumAIState::Generating);
    EXPECT_EQ(holder->genProgress, 0);
    EXPECT_EQ(holder->waitCount, 4);
    advance(2000);  // 3 s: 130 s to wait
    EXPECT_EQ(holder->genState, EnumAIState::Sorting);
    // A queued run has -1 as its progress, to be told apart from a generating one that stands at
    // 0.
    EXPECT_EQ(holder->genProgress, -1);
    EXPECT_EQ(holder->waitCount, 7);
    advance(3000);  // 6 s: over an hour
    EXPECT_EQ(holder->genState, EnumAIState::Sorting);
    advance(3000);  // 9 s: the machine
    EXPECT_FALSE(run->taskTimer.isRunning());
    ASSERT_EQ(engine->machineSubmit.asked.size(), 1);
    EXPECT_EQ(engine->machineSubmit.asked[0]["al_api"], machineApi().toStdString());
    EXPECT_EQ(engine->machineSubmit.asked[0]["al_token"], "tok");
    EXPECT_EQ(engine->machineSubmit.asked[0]["task_id"], "t-1");
    EXPECT_EQ(engine->machineSubmit.asked[0]["type"], "pixvane_txt2img");
    EXPECT_TRUE(run->machineTimer.isRunning());

    advance(1000);  // machine poll at 0: the bar moves by simulated steps
    EXPECT_EQ(holder->genState, EnumAIState::Generating);
    // The machine has reported 0 so far, so the value is simulated and the test checks its range:
    // above nothing, yet short of complete.
    EXPECT_GT(holder->genProgress, 0);
    EXPECT_LE(holder->genProgress, 0.99);
    advance(2000);
    // A reported 40 replaces the simulated value and is turned into a fraction, 40 / 100 = 0.4.
    EXPECT_DOUBLE_EQ(holder->genProgress, 0.4);
    advance(3000);
    // The machine's 100 starts a download, which needs real time, so the test waits for the result
    // instead of advancing further.
    ASSERT_TRUE(TestSupport::waitUntil([this] { return !host->results.isEmpty(); }));
    ASSERT_TRUE(waitNormal());

    EXPECT_EQ(server.requestsTo(QStringLiteral("/api/aiTask/download")).size(), 1);
    EXPECT_EQ(QImage(folder + "ai.png").size(), QSize(300, 200));
    // The small copy is half of 300 x 200 here: 150 wide with the proportions kept.
    EXPECT_EQ(QImage(folder + "resize_ai.png").size(), QSize(150, 100));
    EXPECT_EQ(host->results.size(), 1);
    EXPECT_EQ(host->results[0]->pid, params.pid);
    EXPECT_TRUE(host->usages.contains("generate:success msg-similarity_graph"));
    EXPECT_EQ(host->toasts, QStringList{doneText});
    // A task that ended well is not deleted on the server; that is left to failures and cancels.
    EXPECT_TRUE(remover->deleted.isEmpty());
    EXPECT_FALSE(run->machineTimer.isRunning());
    EXPECT_EQ(engine->progress.asked[1]["task_id"], "t-1");
}

// Polls come at 1, 5 and 10 s. The figure 300 in the first reply is a time that the second poll
// must send back as last_time.
TEST_F(GenerationDriverTest, privateGenerationPollsEveryFiveSecondsAndWritesThePictureOfTheLastReply)
{
    make(AIEngineKind::private_server);
    const QString picture = QString::fromLatin1(pngOf({64, 48}, Qt::blue).toBase64());
    engine->submit.replies = {{ScriptedEngine::taskInfo("42")}};
    engine->progress.replies = {{ScriptedEngine::privateDetail(0, {}, 300)},
                                {ScriptedEngine::privateDetail(60)},
                                {ScriptedEngine::privateDetail(100, picture)}};
    // A value set beforehand shows whether the poll leaves the wait count alone; starting from 0
    // would prove less.
    holder->waitCount = 3;
    start();
    advance(1000);
    EXPECT_EQ(holder->genState, EnumAIState::Sorting);
    EXPECT_EQ(holder->waitCount, 3);  // the private server's queue does not count
    advance(4000);
    EXPECT_DOUBLE_EQ(holder->genProgress, 0.6);
    // The submit returned the id as the text 42, while the private poll sends it as a number.
    EXPECT_EQ(engine->progress.asked[1]["task_id"], 42);
    EXPECT_EQ(engine->progress.asked[1]["last_time"], 300);
    advance(5000);
    // The picture comes inside the reply as Base64 text. If no result appears, the message shows
    // which notice or state the run ended in instead.
    ASSERT_TRUE(TestSupport::waitUntil([this] { return !host->results.isEmpty(); }))
        << host->usages.join("|").toStdString() << host->dialogs.join("|").toStdString() << int(holder->genState);
    EXPECT_EQ(QImage(folder + "ai.png").size(), QSize(64, 48));
    EXPECT_FALSE(QFile::exists(folder + "resize_ai.png"));
    EXPECT_EQ(engine->progress.calls, 3);
}

// The private server reads the figures of the last detail it sent from the first poll of the next
// task on, as it always has.
TEST_F(GenerationDriverTest, aPrivateTasksFirstPollSendsBackTheFiguresThePreviousTaskEndedWith)
{
    make(AIEngineKind::private_server);
    const QString picture = QString::fromLatin1(pngOf({64, 48}, Qt::blue).toBase64());
    // Besides progress and picture, this detail gets the time 42 and the total 7. The second task
    // has the id 43 and its own poll comes before any reply to it, so these figures can only stem
    // from the task before.
    AITaskResult last = ScriptedEngine::privateDetail(100, picture, 42);
    std::get<AiTaskDetail>(*last.data).total = 7;
    engine->submit.replies = {{ScriptedEngine::taskInfo("42")}, {ScriptedEngine::taskInfo("43")}};
    engine->progress.replies = {{last}, {ScriptedEngine::privateDetail(10)}};
    start();
    advance(1000);
    ASSERT_TRUE(waitNormal());
    ASSERT_EQ(engine->progress.asked.size(), 1);
    // No detail has arrived before the first task's first poll, so it has no figures to send.
    EXPECT_FALSE(engine->progress.asked[0].contains("last_time"));

    // No make() comes between the two runs: they share driver and engine, as two generations in
    // one window would.
    start();
    advance(1000);
    ASSERT_EQ(engine->progress.asked.size(), 2);
    EXPECT_EQ(engine->progress.asked[1]["task_id"], 43);
    EXPECT_EQ(engine->progress.asked[1]["last_total"], 7);
    EXPECT_EQ(engine->progress.asked[1]["last_time"], 42);
    // The second task stands at 10 and would go on being polled.
    driver->cancel();
}

// A run that a newer one replaces while its task is polled stops polling, and nothing holds it.
TEST_F(GenerationDriverTest, aRunReplacedWhileItsTaskIsPolledStopsAndIsLetGo)
{
    make(AIEngineKind::server);
    engine->submit.replies = {{ScriptedEngine::taskInfo("t-6")}};
    // A wait of 500 s keeps the run queued, so the polls at 1 and 3 s do not lead on to a machine.
    engine->progress.replies = {{ScriptedEngine::cloudDetail(0, 500)}};
    start();
    advance(4000);
    ASSERT_EQ(engine->progress.calls, 2);
    // A weak pointer watches the run without keeping it alive.
    const std::weak_ptr<GenerationDriver::Run> replaced = run;
    // The assignment drops the fixture's own reference. If the old run were still alive after
    // this, something such as a timer or a suspended poll would be holding it.
    run = driver->begin();
    drainEvents();
    EXPECT_TRUE(replaced.expired());
    // Enough time for the old run's polls at 6 and 9 s, which must not come.
    advance(6000);
    EXPECT_EQ(engine->progress.calls, 2);
}

// Every way a server road can fail ends Normal with its notice, and a task the server made is
// deleted. The download and the empty output must never read as a success.
TEST_F(GenerationDriverTest, eachServerFailureEndsNormalWithItsNoticeAndDeletesTheTask)
{
    using R = ScriptedEngine;
    // script fills the replies, deleted tells whether the server had returned a task id by the
    // time of the failure, and downloadStatus is named just where the download itself fails.
    struct Case {
        const char *name;
        AIEngineKind kind;
        std::function<void(ScriptedEngine &)> script;
        QString dialog;
        QString usage;
        bool deleted;
        int downloadStatus = 200;
    };
    // Output that is present but no usable picture must fail just like a missing one.
    const QString brokenPicture = QStringLiteral("iVBORw0KGgo=");
    const QList<Case> cases = {
        {"submit refused", AIEngineKind::server, [](ScriptedEngine &e) { e.submit.replies = {{R::failed(AIResultCode::fail, "busy")}}; },
         "ai_fail", "generate:fail msg-server error:AIResultCode.fail,busy", false},
        {"upload failed", AIEngineKind::server, [](ScriptedEngine &e) { e.submit.replies = {{R::failed(AIResultCode::upload_fail)}}; },
         "upload_fail", "generate:fail upload_fail", false},
        {"submit throws", AIEngineKind::server, [](ScriptedEngine &e) { e.submit.replies = {{{}, 0, true}}; },
         "ai_fail", "generate:fail other msg-similarity_graph-scripted failure", false},
        {"task -1", AIEngineKind::server, [](ScriptedEngine &e) {
             // The submit has returned t-9 here, so the driver knows a task it must delete. A
             // progress of -1 is how the server reports that the task failed.
             e.submit.replies = {{R::taskInfo("t-9")}};
             e.progress.replies = {{R::cloudDetail(-1)}};
         }, "ai_fail", "generate:fail aipro msg-similarity_graph", true},
        {"poll throws", AIEngineKind::server, [](ScriptedEngine &e) {
             e.submit.replies = {{R::taskInfo("t-9")}};
             // The flag true makes the scripted call throw instead of replying; the text of the
             // exception ends up in the usage event.
             e.progress.replies = {{{}, 0, true}};
         }, "ai_fail", "generate:fail other msg-similarity_graph-scripted failure", true},
        {"machine refused", AIEngineKind::server, [this](ScriptedEngine &e) {
             e.submit.replies = {{R::taskInfo("t-9")}};
             // Address and token come with the first poll, so the run goes to the machine after 1
             // s, without a queue.
             e.progress.replies = {{R::cloudDetail(0, 0, 0, machineApi(), "tok")}};
             e.machineSubmit.replies = {{R::failed()}};
         }, "ai_fail", "generate:fail aipro msg-similarity_graph", true},
        {"machine -1", AIEngineKind::server, [this](ScriptedEngine &e) {
             e.submit.replies = {{R::taskInfo("t-9")}};
             e.progress.replies = {{R::cloudDetail(0, 0, 0, machineApi(), "tok")}};
             e.machineSubmit.replies = {{R::machine(0)}};
             e.machineProgress.replies = {{R::machine(-1)}};
         }, "ai_fail", "generate:fail aipro msg-similarity_graph", true},
        {"download 404", AIEngineKind::server, [this](ScriptedEngine &e) {
             e.submit.replies = {{R::taskInfo("t-9")}};
             e.progress.replies = {{R::cloudDetail(0, 0, 0, machineApi(), "tok")}};
             e.machineSubmit.replies = {{R::machine(0)}};
             // The machine reports its picture ready and the download then answers 404, set by the
             // last field of the case. No ai.png may be left from that.
             e.machineProgress.replies = {{R::machine(100)}};
         }, "ai_fail", "generate:fail download msg-similarity_graph", true, 404},
        {"private refused", AIEngineKind::private_server, [](ScriptedEngine &e) { e.submit.replies = {{R::failed()}}; },
         "ai_fail", "generate:fail msg-server error", false},
        {"private -1", AIEngineKind::private_server, [](ScriptedEngine &e) {
             e.submit.replies = {{R::taskInfo("77")}};
             e.progress.replies = {{R::privateDetail(-1)}};
         }, "ai_fail", "generate:fail aipro msg-similarity_graph", true},
        {"private empty output", AIEngineKind::private_server, [](ScriptedEngine &e) {
             e.submit.replies = {{R::taskInfo("77")}};
             // A progress of 100 without a picture must end as a failure, even though the server
             // calls the task complete.
             e.progress.replies = {{R::privateDetail(100)}};
         }, "ai_fail", "generate:fail output msg-similarity_graph", true},
        {"private broken output", AIEngineKind::private_server, [brokenPicture](ScriptedEngine &e) {
             e.submit.replies = {{R::taskInfo("77")}};
             e.progress.replies = {{R::privateDetail(100, brokenPicture)}};
         }, "ai_fail", "generate:fail output msg-similarity_graph", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // New recorders must be in place before make(), or the driver would report to those of the
        // case before.
        host = std::make_shared<RecordingHost>();
        remover = std::make_shared<RecordingRemover>();
        downloadStatus = c.downloadStatus;
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        make(c.kind);
        c.script(*engine);
        start();
        // The longest road needs a task poll at 1 s and a machine poll at 2 s; the rest of the 12
        // s would reveal timers that go on after the failure.
        advance(12000);
        ASSERT_TRUE(waitNormal());
        drainEvents();
        EXPECT_EQ(holder->genProgress, 0);
        EXPECT_EQ(host->dialogs, QStringList{c.dialog});
        // Looks for the event among those sent, as a run may log others; the dialog list above is
        // compared exactly, so a second notice fails the test.
        EXPECT_TRUE(host->usages.contains(c.usage)) << host->usages.join("|").toStdString();
        EXPECT_TRUE(host->results.isEmpty());
        EXPECT_FALSE(QFile::exists(folder + "ai.png"));
        // The exact count also catches a failure that deletes its task twice.
        EXPECT_EQ(remover->deleted.size(), c.deleted ? 1 : 0);
        EXPECT_FALSE(run->taskTimer.isRunning());
        EXPECT_FALSE(run->machineTimer.isRunning());
        EXPECT_TRUE(run->finished);
    }
}

TEST_F(GenerationDriverTest, cancelWhileUploadingDeletesTheTaskTheSubmitReturnsAndNeverPolls)
{
    for (AIEngineKind kind : {AIEngineKind::server, AIEngineKind::private_server}) {
        remover = std::make_shared<RecordingRemover>();
        make(kind);
        // The reply is held for 2 s on the clock, which keeps the run uploading and makes
        // startDetached() necessary.
        engine->submit.replies = {{ScriptedEngine::taskInfo("55"), 2000}};
        startDetached();
        EXPECT_EQ(holder->genState, EnumAIState::Uploading);
        driver->cancel();
        EXPECT_EQ(holder->genState, EnumAIState::Normal);
        EXPECT_TRUE(remover->deleted.isEmpty());  // the task id is not known yet
        // The reply arrives at 2 s and brings the id, and the cancelled run then deletes the task.
        // The remaining 10 s leave room for polls that must not happen.
        advance(12000);
        ASSERT_EQ(remover->deleted.size(), 1);
        // The kind has to come along with the id, since it tells which server holds the task.
        EXPECT_EQ(remover->deleted[0], std::make_pair(kind, QStringLiteral("55")));
        EXPECT_EQ(engine->progress.calls, 0);
        EXPECT_FALSE(run->taskTimer.isRunning());
        EXPECT_EQ(holder->genState, EnumAIState::Normal);
        EXPECT_TRUE(host->dialogs.isEmpty());
    }
}

TEST_F(GenerationDriverTest, cancelAtEachServerStateStopsBothTimersAndDeletesTheTask)
{
    // Queued, generating on the task server, and on the machine.
    for (int ticks : {1, 2, 5}) {
        SCOPED_TRACE(ticks);
        remover = std::make_shared<RecordingRemover>();
        make(AIEngineKind::server);
        engine->submit.replies = {{ScriptedEngine::taskInfo("t-2")}};
        engine->progress.replies = {{ScriptedEngine::cloudDetail(0, 500)}, {ScriptedEngine::cloudDetail(30)},
                                    {ScriptedEngine::cloudDetail(0, 0, 0, machineApi(), "tok")}};
        engine->machineSubmit.replies = {{ScriptedEngine::machine(0)}};
        engine->machineProgress.replies = {{ScriptedEngine::machine(10)}};
        start();
        // The ticks 1, 2 and 5 give 1, 4 and 13 s. At 1 s the task is queued with a wait of 500 s,
        // at 4 s the poll of 3 s has shown 30, and at 13 s the machine received at 6 s has been
        // polled at 7, 9 and 12 s.
        advance(1000 + (ticks - 1) * 3000);
        EXPECT_NE(holder->genState, EnumAIState::Normal);
        driver->cancel();
        EXPECT_EQ(holder->genState, EnumAIState::Normal);
        EXPECT_FALSE(run->taskTimer.isRunning());
        EXPECT_FALSE(run->machineTimer.isRunning());
        ASSERT_EQ(remover->deleted.size(), 1);
        EXPECT_EQ(remover->deleted[0].second, "t-2");
        // Both counters are added up, so the check holds whichever server the run was polling when
        // it was cancelled.
        const int polls = engine->progress.calls + engine->machineProgress.calls;
        // Ten seconds would bring several more polls if a timer had survived.
        advance(10000);
        EXPECT_EQ(engine->progress.calls + engine->machineProgress.calls, polls);
        EXPECT_TRUE(host->dialogs.isEmpty());
        EXPECT_TRUE(host->results.isEmpty());
    }
}

// With a slow server two polls are in flight at once; both see the picture ready.
TEST_F(GenerationDriverTest, twoPollsSeeingOneHundredCompleteTheGenerationOnce)
{
    make(AIEngineKind::private_server);
    const QString picture = QString::fromLatin1(pngOf({32, 32}, Qt::red).toBase64());
    engine->submit.replies = {{ScriptedEngine::taskInfo("8")}};
    // The answers of the polls at 1 s and 5 s both arrive at 7 s.
    engine->progress.replies = {{ScriptedEngine::privateDetail(100, picture), 6000},
                                {ScriptedEngine::privateDetail(100, picture), 2000}};
    start();
    advance(5000);
    // The timer does not wait for an answer: the poll at 5 s goes out while the one of 1 s is
    // still open.
    EXPECT_EQ(engine->progress.calls, 2);
    advance(7000);
    ASSERT_TRUE(TestSupport::waitUntil([this] { return !host->results.isEmpty(); }));
    // A second completion could come just after the first result, so pending events are handled
    // before counting.
    drainEvents();
    EXPECT_EQ(host->results.size(), 1);
    EXPECT_EQ(host->toasts, QStringList{doneText});
    EXPECT_EQ(host->usages.filter("success").size(), 1);
}

// A reply of a run that was cancelled, or replaced by a newer run, changes nothing.
TEST_F(GenerationDriverTest, aReplyOfAnEndedGenerationIsIgnored)
{
    make(AIEngineKind::server);
    engine->submit.replies = {{ScriptedEngine::taskInfo("t-3")}};
    // Asked at 1 s and answered at 3 s with a failure, which would show a dialog if the run were
    // still live.
    engine->progress.replies = {{ScriptedEngine::cloudDetail(-1), 2000}};
    start();
    advance(1000);  // the poll is in flight
    EXPECT_EQ(engine->progress.calls, 1);
    driver->cancel();
    // Taken after the cancel, which may refresh the window itself; what counts is that the late
    // reply adds none.
    const int refreshes = host->refreshes;
    advance(3000);
    EXPECT_EQ(host->refreshes, refreshes);
    EXPECT_TRUE(host->dialogs.isEmpty());
    // The cancel has deleted the task, and the late failure must not delete it a second time.
    EXPECT_EQ(remover->deleted.size(), 1);

    // A web request of an old run answering after a new run began.
    make(AIEngineKind::stable_diffusion);
    // The submit's own answer is the outcome here, with no task to poll, and it comes 1.5 s later.
    engine->submit.replies = {{ScriptedEngine::failed(), 1500}};
    startDetached();
    // Keeps the old run alive after the field is overwritten, so its finished flag can be read.
    const auto first = run;
    // Beginning a new run is enough to outdate the old one; no cancel is needed.
    run = driver->begin();
    advance(2000);
    // The late answer does not run the ending of the replaced run, so the flag stays unset.
    EXPECT_FALSE(first->finished);
    EXPECT_TRUE(host->dialogs.isEmpty());
}

TEST_F(GenerationDriverTest, webRequestShowsSimulatedProgressEverySecondAndStopsItAtTheEnd)
{
    make(AIEngineKind::stable_diffusion);
    // The answer comes at 5.5 s, so five one-second steps pass with no news from the server and
    // the progress they show is simulated.
    engine->submit.replies = {{ScriptedEngine::failed(AIResultCode::no_controlnet), 5500}};
    startDetached();
    double last = 0;
    for (int second = 1; second <= 5; ++second) {
        advance(1000);
        EXPECT_EQ(holder->genState, EnumAIState::Generating);
        // Strictly greater: a bar that stood still for a second would fail.
        EXPECT_GT(holder->genProgress, last);
        last = holder->genProgress;
    }
    advance(1000);
    ASSERT_TRUE(waitNormal());
    EXPECT_FALSE(run->taskTimer.isRunning());
    // The result code picks the dialog, so the general failure dialog must not appear beside this
    // one.
    EXPECT_EQ(host->dialogs, QStringList{"no_controlnet"});
    EXPECT_TRUE(host->toasts.isEmpty());
    EXPECT_TRUE(host->usages.contains("generate:fail msg-similarity_graph-refused"));
}

// A run keeps the engine it was handed to: the window taking another engine meanwhile changes
// nothing for its polls.
TEST_F(GenerationDriverTest, aRunPollsTheEngineItWasHandedToWhateverTheWindowHoldsLater)
{
    make(AIEngineKind::server);
    engine->submit.replies = {{ScriptedEngine::taskInfo("t-5")}};
    engine->progress.replies = {{ScriptedEngine::cloudDetail(0, 200, 3)}};
    start();
    const std::shared_ptr<ScriptedEngine> submitted = engine;
    // From now on the driver's engine collaborator would return this other engine, were it asked.
    engine = std::make_shared<ScriptedEngine>(AIEngineKind::stable_diffusion, AIEngineContext{});
    // Covers the polls at 1, 3 and 6 s, which must reach the engine that took the submit.
    advance(7000);
    EXPECT_EQ(submitted->progress.calls, 3);
    EXPECT_EQ(engine->progress.calls, 0);
    EXPECT_EQ(holder->genState, EnumAIState::Sorting);
    driver->cancel();
    ASSERT_EQ(remover->deleted.size(), 1);
    // The delete names the kind the run started with, not the kind of the engine now in the field.
    EXPECT_EQ(remover->deleted[0], std::make_pair(AIEngineKind::server, QStringLiteral("t-5")));
}

// A tool window's run ends in PushImage with its picture in the folder: no insert, no small copy
// of the cloud's result, the success hook first, and only the cloud machine's success event, on
// the window's own log.
TEST_F(GenerationDriverTest, aToolWindowsRunEndsInPushImageOnEachRoad)
{
    const QString picture = QString::fromLatin1(pngOf({300, 200}, Qt::blue).toBase64());
    // own lists the usage events expected on the window's own log, submitted tells whether the
    // submitted hook is called with an item, and dismissed counts how often the cancel question is
    // taken away.
    const struct {
        AIEngineKind kind;
        std::function<void(ScriptedEngine &)> script;
        QStringList own;
        bool submitted;
        int dismissed;
    } cases[] = {
        {AIEngineKind::stable_diffusion, [](ScriptedEngine &e) {
             // The web road finishes on the success code alone here, with no task detail and no
             // picture in the reply.
             AITaskResult done;
             done.code = AIResultCode::suc;
             e.submit.replies = {{done}};
         }, {}, false, 1},
        {AIEngineKind::server, [this](ScriptedEngine &e) {
             e.submit.replies = {{ScriptedEngine::taskInfo("t-7")}};
             e.progress.replies = {{ScriptedEngine::cloudDetail(0, 0, 0, machineApi(), "tok")}};
             e.machineSubmit.replies = {{ScriptedEngine::machine(0)}};
             e.machineProgress.replies = {{ScriptedEngine::machine(100)}};
         }, {"generate:success msg-similarity_graph"}, true, 0},
        {AIEngineKind::private_server, [picture](ScriptedEngine &e) {
             e.submit.replies = {{ScriptedEngine::taskInfo("71")}};
             e.progress.replies = {{ScriptedEngine::privateDetail(100, picture)}};
         }, {}, true, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(AIEngineKindExtension::name(c.kind).toStdString());
        // The fixture's host pointer has the base type, so tool is kept to reach the records of
        // the hooks.
        auto tool = std::make_shared<ToolHost>();
        host = tool;
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        make(c.kind, GenerationDriver::Profile::toolWindow());
        c.script(*engine);
        start();
        // The clock stops once the machine reported the picture ready: its download takes real
        // time, and a clock running on would end it by its time-out on a busy machine.
        for (int step = 0; step < 80 && holder->genState != EnumAIState::PushImage && engine->machineProgress.calls == 0;
             ++step)
            advance(100);
        ASSERT_TRUE(TestSupport::waitUntil([this] { return holder->genState == EnumAIState::PushImage; }))
            << tool->usages.join("|").toStdString() << tool->dialogs.join("|").toStdString() << tool->own.join("|").toStdString();
        EXPECT_EQ(holder->genProgress, 0);
        EXPECT_EQ(tool->endings, QStringList{"success"});
        EXPECT_EQ(tool->toasts, QStringList{doneText});
        ASSERT_EQ(tool->results.size(), 1);
        EXPECT_EQ(tool->results[0]->pid, params.pid);
        EXPECT_EQ(tool->submittedItems.size(), c.submitted ? 1 : 0);
        EXPECT_EQ(tool->dismissed, c.dismissed);
        EXPECT_EQ(tool->own, c.own);
        EXPECT_TRUE(tool->usages.isEmpty()) << tool->usages.join("|").toStdString();
        // The main window's cloud run writes this copy; with the tool window profile it is left
        // out.
        EXPECT_FALSE(QFile::exists(folder + "resize_ai.png"));
        // PushImage is where the run rests: more time must not turn it into Normal.
        advance(3000);
        EXPECT_EQ(holder->genState, EnumAIState::PushImage);
    }
}

// The tool windows' usage events of the server roads' failures, and where each goes: the cloud
// machine's to the window's own log, the others to the main window's; a few send none.
TEST_F(GenerationDriverTest, aToolWindowsFailuresSendTheirUsageOnTheirRoute)
{
    using R = ScriptedEngine;
    // mainWindow and own hold the event expected on each route. In no case are both filled, and
    // where both are empty the failure sends no event.
    const struct {
        const char *name;
        AIEngineKind kind;
        std::function<void(ScriptedEngine &)> script;
        QString mainWindow;
        QString own;
        int downloadStatus = 200;
    } cases[] = {
        {"submit refused", AIEngineKind::server, [](ScriptedEngine &e) { e.submit.replies = {{R::failed(AIResultCode::fail, "busy")}}; },
         "generate:fail msg-server error:AIResultCode.fail,busy", {}},
        {"submit throws", AIEngineKind::server, [](ScriptedEngine &e) { e.submit.replies = {{{}, 0, true}}; },
         "generate:fail msg-similarity_graph-scripted failure", {}},
        {"task -1", AIEngineKind::server, [](ScriptedEngine &e) {
             e.submit.replies = {{R::taskInfo("t-9")}};
             // In the main window's test the same failure carries the word aipro in its event;
             // here it must not.
             e.progress.replies = {{R::cloudDetail(-1)}};
         }, "generate:fail msg-similarity_graph", {}},
        {"machine refused", AIEngineKind::server, [this](ScriptedEngine &e) {
             // The task server has handed over to the machine by now, so this failure is logged on
             // the window's own route.
             e.submit.replies = {{R::taskInfo("t-9")}};
             e.progress.replies = {{R::cloudDetail(0, 0, 0, machineApi(), "tok")}};
             e.machineSubmit.replies = {{R::failed()}};
         }, {}, "generate:fail aipro msg-similarity_graph"},
        {"machine -1", AIEngineKind::server, [this](ScriptedEngine &e) {
             e.submit.replies = {{R::taskInfo("t-9")}};
             e.progress.replies = {{R::cloudDetail(0, 0, 0, machineApi(), "tok")}};
             e.machineSubmit.replies = {{R::machine(0)}};
             e.machineProgress.replies = {{R::machine(-1)}};
         }, {}, "generate:fail aipro msg-similarity_graph"},
        {"download 404", AIEngineKind::server, [this](ScriptedEngine &e) {
             e.submit.replies = {{R::taskInfo("t-9")}};
             e.progress.replies = {{R::cloudDetail(0, 0, 0, machineApi(), "tok")}};
             e.machineSubmit.replies = {{R::machine(0)}};
             e.machineProgress.replies = {{R::machine(100)}};
         }, {}, "generate:fail download msg-similarity_graph", 404},
        {"private refused", AIEngineKind::private_server, [](ScriptedEngine &e) { e.submit.replies = {{R::failed()}}; }, {}, {}},
        {"private -1", AIEngineKind::private_server, [](ScriptedEngine &e) {
             e.submit.replies = {{R::taskInfo("77")}};
             e.progress.replies = {{R::privateDetail(-1)}};
         }, "generate:fail msg-similarity_graph", {}},
        {"private empty output", AIEngineKind::private_server, [](ScriptedEngine &e) {
             e.submit.replies = {{R::taskInfo("77")}};
             // This ends with a dialog and the failure hook, yet without a usage event on either
             // route.
             e.progress.replies = {{R::privateDetail(100)}};
         }, {}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto tool = std::make_shared<ToolHost>();
        host = tool;
        downloadStatus = c.downloadStatus;
        make(c.kind, GenerationDriver::Profile::toolWindow());
        c.script(*engine);
        start();
        advance(12000);
        ASSERT_TRUE(waitNormal());
        drainEvents();
        EXPECT_EQ(tool->dialogs, QStringList{"ai_fail"});
        // Compared as a whole list, so an extra event, or one sent on both routes, fails the case.
        EXPECT_EQ(tool->usages, c.mainWindow.isEmpty() ? QStringList{} : QStringList{c.mainWindow});
        EXPECT_EQ(tool->own, c.own.isEmpty() ? QStringList{} : QStringList{c.own});
        EXPECT_TRUE(tool->results.isEmpty());
        // value(0) gives an empty string when no ending was recorded, so a missing hook fails the
        // comparison instead of reading past the list.
        EXPECT_EQ(tool->endings.value(0), "failure");
    }
}

// A tool window's machine poll shows no progress before the machine reports one, and the private
// server's picture is read a second after the poll that reported it finished.
TEST_F(GenerationDriverTest, aToolWindowShowsTheMachinesOwnProgressAndReadsThePrivatePictureASecondLater)
{
    make(AIEngineKind::server, GenerationDriver::Profile::toolWindow());
    engine->submit.replies = {{ScriptedEngine::taskInfo("t-4")}};
    engine->progress.replies = {{ScriptedEngine::cloudDetail(0, 0, 0, machineApi(), "tok")}};
    engine->machineSubmit.replies = {{ScriptedEngine::machine(0)}};
    // The machine is taken at 1 s and polled at 2, 4 and 7 s; the checks below stand at 2, 5 and 8
    // s.
    engine->machineProgress.replies = {{ScriptedEngine::machine(0)}, {ScriptedEngine::machine(0)}, {ScriptedEngine::machine(40)}};
    start();
    advance(2000);
    ASSERT_EQ(engine->machineProgress.calls, 1);
    EXPECT_EQ(holder->genState, EnumAIState::Generating);
    // With the main window's profile a 0 from the machine moves the bar by simulated steps; here
    // it must stay at 0.
    EXPECT_EQ(holder->genProgress, 0);
    advance(3000);
    EXPECT_EQ(holder->genProgress, 0);
    advance(3000);
    EXPECT_DOUBLE_EQ(holder->genProgress, 0.4);
    // The holder outlives the next make(), so the run is ended first to bring its state back to
    // Normal.
    driver->cancel();

    make(AIEngineKind::private_server, GenerationDriver::Profile::toolWindow());
    engine->submit.replies = {{ScriptedEngine::taskInfo("9")}};
    engine->progress.replies = {{ScriptedEngine::privateDetail(100, QString::fromLatin1(pngOf({300, 200}, Qt::red).toBase64()))}};
    // The picture of an earlier run would spoil the check that nothing is written yet.
    QFile::remove(folder + "ai.png");
    start();
    advance(1000);
    ASSERT_EQ(engine->progress.calls, 1);
    // Handling pending events first makes sure the file is missing because of the delay, not
    // because the reply was still waiting.
    drainEvents();
    EXPECT_FALSE(QFile::exists(folder + "ai.png"));
    EXPECT_NE(holder->genState, EnumAIState::PushImage);
    // Reaches 2 s, one second after the poll that reported 100.
    advance(1000);
    ASSERT_TRUE(TestSupport::waitUntil([this] { return holder->genState == EnumAIState::PushImage; }));
    EXPECT_TRUE(QFile::exists(folder + "ai.png"));
}
