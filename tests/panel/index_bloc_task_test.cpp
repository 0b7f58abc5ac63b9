#include "panel_fixture.h"

#include "core/event_bus.h"
#include "core/i18n.h"
#include "core/sp.h"
#include "model/prompt_manager.h"
#include "panel/generation_panel_services.h"
#include "panel/index_view.h"
#include "support/test_support.h"

#include <QFile>
#include <QImage>
#include <QWidget>

// The generation panel with the cloud engine (the backend's task queue and the generation machine
// it assigns) and the private engine (a group's task server), all on loopback, with the doubles'
// clocks following the virtual one: a queue of 130 s takes 130 s of the panel's timers.
class IndexBlocTaskTest : public PanelFixture {
protected:
    void SetUp() override
    {
        PanelFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(startTaskServers());
    }

    // A fresh document with the selection and the panel on an engine of `kind`, for the operation.
    void prepare(AIEngineKind kind, AIOperateKey op = AIOperateKey::similarity_graph)
    {
        startPhotoshop(selection, photoshop ? photoshop->port() : 0);
        makePanel(kind);
        holder().aiParams.operateKey = op;
        holder().aiParams.prompt = QStringLiteral("lighthouse,dusk");
        dialogs->shown.clear();
        usage->sent.clear();
    }

    // What the panel showed and sent as usage, for a failure's message.
    std::string said() const { return (dialogs->shown + usage->sent).join(" | ").toStdString(); }

    QString heldTaskId() { return taskOf(bloc->driver().current()); }

    // The generation's result, in the history and placed over the selection in the document.
    void expectPlacedResult()
    {
        ASSERT_EQ(holder().imgList.size(), 1);
        const ImageListItem &item = *holder().imgList[0];
        EXPECT_EQ(item.params.type, AIOperateKey::similarity_graph);
        EXPECT_EQ(item.pid, holder().aiParams.pid);
        ASSERT_NO_FATAL_FAILURE(expectPlacedOver(selection, item.aiImg()));
        EXPECT_TRUE(dialogs->shown.contains("toast:tip_ai_complete"));
        EXPECT_TRUE(usage->sent.contains("generate:success msg-similarity_graph"));
        const QList<HistoryListItem> history = PromptManager::instance().getList();
        ASSERT_EQ(history.size(), 1);
        EXPECT_EQ(history[0].promptArr.value(0).key, "lighthouse");
        EXPECT_EQ(history[0].promptArr.value(1).key, "dusk");
        EXPECT_TRUE(pumpUntil([this] { return holder().genState == EnumAIState::Normal; }));
    }

    // The states of a task generation, in their order (the short ones may pass between two looks).
    void expectStatesInOrder()
    {
        noteState();
        const QList<EnumAIState> order = {EnumAIState::GetImage, EnumAIState::Sorting, EnumAIState::Generating,
                                          EnumAIState::PushImage, EnumAIState::Normal};
        qsizetype at = 0;
        for (const EnumAIState state : order) {
            at = seen.indexOf(state, at);
            ASSERT_GE(at, 0) << int(state);
        }
    }

    // The states the generation passes through, each once in a row.
    void noteState()
    {
        if (seen.isEmpty() || seen.last() != holder().genState)
            seen.append(holder().genState);
    }

    const QRect selection{200, 150, 320, 240};
    QList<EnumAIState> seen;
};

TEST_F(IndexBlocTaskTest, aWholeCloudGenerationWaitsOutTheQueueRunsOnTheMachineAndLandsInTheDocument)
{
    backend->setQueue(26, 5);
    prepare(AIEngineKind::server);
    bloc->add(AICreateEvent{});
    ASSERT_TRUE(pumpUntil([this] {
        noteState();
        return holder().genState == EnumAIState::Sorting;
    }));
    const qint64 submitted = clock.nowMs();
    ASSERT_EQ(backend->requests("api/aiTask/submit").size(), 1);
    const QString taskId = heldTaskId();
    ASSERT_FALSE(taskId.isEmpty());

    // The queue: a poll every few seconds for over two minutes of the panel's time.
    bool longWaitShown = false;
    int mostAhead = 0;
    ASSERT_TRUE(pumpUntil([&] {
        noteState();
        longWaitShown |= holder().genState == EnumAIState::Sorting && holder().genProgress == -1;
        mostAhead = std::max(mostAhead, holder().waitCount);
        return !backend->task(taskId)->timeline.queued(backend->clock().nowMs());
    }, 60000));
    EXPECT_GE(clock.nowMs() - submitted, 129000);
    EXPECT_TRUE(longWaitShown);
    EXPECT_GE(mostAhead, 20);
    EXPECT_TRUE(machine->requests(AiMachineDouble::submitRoute).isEmpty());

    bool machineProgressShown = false;
    ASSERT_TRUE(pumpUntil([&] {
        noteState();
        machineProgressShown |= !machine->requests(AiMachineDouble::taskInfoRoute).isEmpty()
            && holder().genState == EnumAIState::Generating && holder().genProgress > 0 && holder().genProgress < 1;
        return !holder().imgList.isEmpty() || !dialogs->shown.isEmpty();
    }));
    ASSERT_EQ(machine->requests(AiMachineDouble::submitRoute).size(), 1);
    EXPECT_TRUE(machineProgressShown) << said();
    EXPECT_EQ(machine->requests(AiMachineDouble::downloadRoute).size(), 1);
    ASSERT_NO_FATAL_FAILURE(expectPlacedResult());
    expectStatesInOrder();
    // The cloud keeps a small copy for the history; a finished task is left alone.
    const QString folder = holder().imgList[0]->params.outputFolder;
    EXPECT_EQ(QImage(folder + GenerationDriver::resizePrefix + "ai.png").width(), GenerationDriver::smallCopyWidth);
    EXPECT_FALSE(backend->task(taskId)->deleted);
    EXPECT_TRUE(backend->requests("api/aiTask/taskDel").isEmpty());
}

// A task id is outside input: it reaches the machine's download only as the query's value.
TEST_F(IndexBlocTaskTest, aTaskIdThatNeedsEscapingStillFetchesItsOwnPicture)
{
    backend->setTaskIdPrefix(QStringLiteral("a&task_id=b#"));
    prepare(AIEngineKind::server);
    bloc->add(AICreateEvent{});
    ASSERT_TRUE(pumpUntil([this] { return !holder().imgList.isEmpty(); })) << said();
    EXPECT_TRUE(usage->sent.contains(QStringLiteral("generate:success msg-similarity_graph"))) << said();
    EXPECT_EQ(machine->requests(AiMachineDouble::downloadRoute).size(), 1);
    ASSERT_NO_FATAL_FAILURE(expectPlacedResult());
}

TEST_F(IndexBlocTaskTest, aWholePrivateGenerationTakesThePictureOfTheLastPollIntoTheDocument)
{
    prepare(AIEngineKind::private_server);
    ASSERT_EQ(bloc->state().connState, AIConnState::connected);
    bloc->add(AICreateEvent{});
    ASSERT_TRUE(pumpUntil([&] {
        noteState();
        return !holder().imgList.isEmpty() || !dialogs->shown.isEmpty();
    }));
    ASSERT_EQ(group->requests(PrivateTaskDouble::submitRoute).size(), 1) << said();
    const QString taskId = heldTaskId();
    ASSERT_NE(group->task(taskId), nullptr);
    EXPECT_EQ(group->task(taskId)->type, "pixvane_inpaint");
    ASSERT_NO_FATAL_FAILURE(expectPlacedResult());
    expectStatesInOrder();
    EXPECT_FALSE(QFile::exists(holder().imgList[0]->params.outputFolder + GenerationDriver::resizePrefix + "ai.png"));
    EXPECT_FALSE(group->task(taskId)->cancelled);
}

// Every way the task servers end a task without a picture: the AI-failure dialog, no result, the
// timers stopped and the task deleted on its server. (The tool windows run the same table.)
TEST_F(IndexBlocTaskTest, eachFailureOfTheTaskServersEndsNormalWithTheFailureDialogAndDeletesTheTask)
{
    backend->setQueue(0, 5);
    machine->setRunSeconds(3);
    group->setQueue(0, 5);
    for (const TaskFailureCase &c : taskFailureCases()) {
        SCOPED_TRACE(c.name);
        resetTaskFaults();
        c.fault(*this);
        prepare(c.kind);
        bloc->add(AICreateEvent{});
        ASSERT_TRUE(pumpUntil([this] { return holder().genState != EnumAIState::Normal; }));
        ASSERT_TRUE(pumpUntil([this] { return holder().genState == EnumAIState::Normal; }, 30000, 50));
        EXPECT_EQ(dialogs->shown, QStringList{"ai_fail"});
        const QString expected = QString(c.panelUsage).replace("%1", "similarity_graph");
        EXPECT_TRUE(usage->sent.contains(QStringLiteral("generate:") + expected)) << usage->sent.join("|").toStdString();
        EXPECT_TRUE(holder().imgList.isEmpty());
        EXPECT_EQ(holder().genProgress, 0);
        EXPECT_FALSE(ticking(bloc->driver().current()));
        const QString taskId = heldTaskId();
        ASSERT_FALSE(taskId.isEmpty());
        EXPECT_TRUE(pumpUntil([&] { return taskDeleted(c.kind, taskId); }));
        ASSERT_TRUE(photoshop->waitIdle(5000));
        EXPECT_FALSE(ranCall("RunPushImage"));
    }
}

// A cancel in each state of a task: the panel is Normal at once without a message, nothing polls
// the task again, and its server deletes it (the one the submission returns after the cancel too).
// (The tool windows run the same table.)
TEST_F(IndexBlocTaskTest, aCancelInEachStateOfATaskDeletesItOnItsServer)
{
    backend->setQueue(3, 5);
    machine->setOutcome(AiMachineDouble::Outcome::stalls);
    group->setOutcome(PrivateTaskDouble::Outcome::stalls);
    for (const TaskCancelCase &c : taskCancelCases()) {
        SCOPED_TRACE(c.name);
        prepare(c.kind);
        const qsizetype deletesBefore = deletes(c.kind).size();
        ASSERT_TRUE(cancelAt(c, [this] { bloc->add(AICreateEvent{}); }, [this] { bloc->add(CancelAITaskEvent{}); }));
        // One delete, of a task its server knows (after an upload, the one the submission made).
        ASSERT_TRUE(pumpUntil([&] { return deletes(c.kind).size() == deletesBefore + 1; }));
        EXPECT_TRUE(taskDeleted(c.kind, deletes(c.kind).last().formValue("task_id")));
        const qsizetype pollsBefore = polls();
        // Two of the slowest poll's intervals.
        EXPECT_TRUE(pumpFor(10000, 50));
        EXPECT_EQ(polls(), pollsBefore);
        EXPECT_EQ(holder().genState, EnumAIState::Normal);
        EXPECT_TRUE(dialogs->shown.isEmpty());
        EXPECT_TRUE(holder().imgList.isEmpty());
    }
}

// The panel takes another engine while a cloud task waits in the queue (the user switched engines
// in the list, and the panel's focus took the new one): the task goes on with the engine that
// submitted it, to its picture in the document, and the new engine is not asked about it.
TEST_F(IndexBlocTaskTest, anEngineSwitchWhileACloudTaskRunsLeavesTheTaskOnItsOwnEngine)
{
    holdQueue();
    prepare(AIEngineKind::server);
    bloc->add(AICreateEvent{});
    // Generous limits: the picture goes through the plug-in simulator and the upload first.
    ASSERT_TRUE(pumpUntil([this] { return queuedAndPolled(); }, 90000));
    const QString taskId = heldTaskId();
    const AIEngineItemEntity web = webServiceEntry(QStringLiteral("1700000000001"));
    // Added to the list as its current entry.
    ASSERT_TRUE(TestSupport::runTask(engines->add(web)));
    sendEvent(OnFocusEvent{true});
    ASSERT_TRUE(pumpUntil([this, &web] { return bloc->state().curEngineCfg && bloc->state().curEngineCfg->id == web.id; }));
    EXPECT_EQ(holder().genState, EnumAIState::Sorting);
    releaseQueue();
    ASSERT_TRUE(pumpUntil([this] { return !holder().imgList.isEmpty() || !dialogs->shown.filter("ai_fail").isEmpty(); },
                          90000));
    ASSERT_NO_FATAL_FAILURE(expectPlacedResult());
    EXPECT_EQ(holder().imgList[0]->pid, holder().aiParams.pid);
    EXPECT_TRUE(sd.requests("/sdapi/v1/txt2img").isEmpty());
    EXPECT_FALSE(backend->task(taskId)->deleted);
}

// A newly picked engine that cannot be reached (a web service that is down) while a cloud task
// waits in the queue: the panel shows that engine disconnected, but the run goes on to its picture
// on the engine that submitted it, and the panel's bottom keeps drawing that engine (the cloud's
// slow-generation strip). A failed test of the run's own engine still ends it.
TEST_F(IndexBlocTaskTest, aFailedTestOfANewlyPickedEngineLeavesTheRunOnItsOwnEngine)
{
    holdQueue();
    prepare(AIEngineKind::server);
    bloc->add(AICreateEvent{});
    ASSERT_TRUE(pumpUntil([this] { return queuedAndPolled(); }, 90000));
    const QString taskId = heldTaskId();
    sd.setFault("/sdapi/v1/sd-models", SdWebuiDouble::Fault::status500);
    ASSERT_TRUE(TestSupport::runTask(engines->add(webServiceEntry(QStringLiteral("1700000000001")))));
    sendEvent(OnFocusEvent{true});
    ASSERT_TRUE(pumpUntil([this] { return bloc->state().connState == AIConnState::disconnected; }));
    EXPECT_TRUE(pumpFor(5000, 50));
    EXPECT_EQ(holder().genState, EnumAIState::Sorting) << said();
    EXPECT_FALSE(backend->task(taskId)->deleted);
    {
        GenerationPanelServices services;
        services.holder = m_holder;
        services.texts = std::make_shared<I18N>(std::make_shared<SP>());
        services.texts->initCurrentLang();
        TestSupport::runTask(services.texts->LoadLangCfg());
        IndexView view(*bloc, services);
        EXPECT_TRUE(view.tipStrip()->isVisibleTo(&view));
    }

    releaseQueue();
    ASSERT_TRUE(pumpUntil([this] { return !holder().imgList.isEmpty() || !dialogs->shown.filter("ai_fail").isEmpty(); },
                          90000));
    ASSERT_NO_FATAL_FAILURE(expectPlacedResult());
    EXPECT_TRUE(sd.requests("/sdapi/v1/txt2img").isEmpty());

    // The run's own engine fails its test: the run ends, without a word.
    sd.setFault("/sdapi/v1/sd-models", SdWebuiDouble::Fault::none);
    prepare(AIEngineKind::stable_diffusion);
    sd.setGenerationDelayMs(3000);
    bloc->add(AICreateEvent{});
    ASSERT_TRUE(pumpUntil([this] { return holder().genState == EnumAIState::Generating; }));
    sd.setFault("/sdapi/v1/sd-models", SdWebuiDouble::Fault::status500);
    sendEvent(OnFocusEvent{true});
    ASSERT_TRUE(pumpUntil([this] { return holder().genState == EnumAIState::Normal; }));
    EXPECT_EQ(bloc->state().connState, AIConnState::disconnected);
    EXPECT_TRUE(dialogs->shown.isEmpty()) << said();
    EXPECT_TRUE(holder().imgList.isEmpty());
}
