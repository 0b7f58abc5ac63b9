#include "panel_fixture.h"

#include "ai_machine_double.h"
#include "core/constants.h"
#include "model/prompt_manager.h"
#include "net/account_manager.h"
#include "net/auth_apis.h"
#include "private_task_double.h"

#include <QFile>
#include <QImage>

// The generation panel with the cloud engine (the backend's task queue and the generation machine
// it assigns) and the private engine (a group's task server), all on loopback, with the doubles'
// clocks following the virtual one: a queue of 130 s takes 130 s of the panel's timers.
class IndexBlocTaskTest : public PanelFixture {
protected:
    void SetUp() override
    {
        PanelFixture::SetUp();
        const BaseResponse<LoginEntity> login = drive(AuthApis(netx).accountLogin(BackendDouble::demoUser().account,
                                                                                  BackendDouble::demoUser().password));
        ASSERT_TRUE(login.isDataOK());
        account->setLoginData(login.data);
        machine = std::make_unique<AiMachineDouble>(server, QStringLiteral("/machine"));
        machine->setAccessToken(backend->machineToken());
        group = std::make_unique<PrivateTaskDouble>(server, QStringLiteral("/group"));
        Constants::privateHost = group->baseUrl();
        for (DoubleClock *following : {&backend->clock(), &machine->clock(), &group->clock()}) {
            following->setStepPerPollMs(0);
            followingClocks.push_back(following);
        }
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

    // Whether the server of `kind` holds the task as deleted (cloud) or cancelled (private).
    bool taskDeleted(AIEngineKind kind, const QString &taskId) const
    {
        if (kind == AIEngineKind::server) {
            const BackendDouble::CloudTask *task = backend->task(taskId);
            return task && task->deleted;
        }
        const PrivateTaskDouble::PrivateTask *task = group->task(taskId);
        return task && task->cancelled;
    }

    // What the panel showed and sent as usage, for a failure's message.
    std::string said() const { return (dialogs->shown + usage->sent).join(" | ").toStdString(); }

    QString heldTaskId() { return holder().aiTaskInfo ? holder().aiTaskInfo->taskId : QString(); }

    // The delete requests the server of `kind` received.
    QList<RecordedRequest> deletes(AIEngineKind kind) const
    {
        return kind == AIEngineKind::server ? backend->requests("api/aiTask/taskDel")
                                            : group->requests(PrivateTaskDouble::cancelRoute);
    }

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
    std::unique_ptr<AiMachineDouble> machine;
    std::unique_ptr<PrivateTaskDouble> group;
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

    // The queue, in steps of a fifth of a second: a poll that times out meanwhile is only repeated.
    bool longWaitShown = false;
    int mostAhead = 0;
    ASSERT_TRUE(pumpUntil([&] {
        noteState();
        longWaitShown |= holder().genState == EnumAIState::Sorting && holder().genProgress == -1;
        mostAhead = std::max(mostAhead, holder().waitCount);
        return !backend->task(taskId)->timeline.queued(backend->clock().nowMs());
    }, 60000, 200));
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
// timers stopped and the task deleted on its server.
TEST_F(IndexBlocTaskTest, eachFailureOfTheTaskServersEndsNormalWithTheFailureDialogAndDeletesTheTask)
{
    using Outcome = AiMachineDouble::Outcome;
    const struct {
        const char *name;
        AIEngineKind kind;
        std::function<void()> fault;
        const char *usage;
    } cases[] = {
        {"queue fails", AIEngineKind::server,
         [this] { backend->setTaskOutcome(BackendDouble::TaskOutcome::fails); }, "fail aipro msg-similarity_graph"},
        {"machine fails", AIEngineKind::server, [this] { machine->setOutcome(Outcome::fails); },
         "fail aipro msg-similarity_graph"},
        {"machine times out", AIEngineKind::server, [this] { machine->setOutcome(Outcome::timesOut); },
         "fail aipro msg-similarity_graph"},
        {"machine forgets the task", AIEngineKind::server,
         [this] { machine->setOutcome(Outcome::forgetsTask); }, "fail aipro msg-similarity_graph"},
        {"hand-over refused", AIEngineKind::server,
         [this] { machine->setFault(AiMachineDouble::submitRoute, RouteFault::status500); },
         "fail aipro msg-similarity_graph"},
        {"download missing", AIEngineKind::server,
         [this] { machine->setOutcome(Outcome::downloadMissing); }, "fail download msg-similarity_graph"},
        {"download empty", AIEngineKind::server, [this] { machine->setOutcome(Outcome::downloadEmpty); },
         "fail download msg-similarity_graph"},
        {"download stalls", AIEngineKind::server,
         [this] { machine->setFault(AiMachineDouble::downloadRoute, RouteFault::stallMidBody); },
         "fail download msg-similarity_graph"},
        {"private task fails", AIEngineKind::private_server,
         [this] { group->setOutcome(PrivateTaskDouble::Outcome::fails); }, "fail aipro msg-similarity_graph"},
        {"private output empty", AIEngineKind::private_server,
         [this] { group->setOutcome(PrivateTaskDouble::Outcome::emptyOutput); },
         "fail output msg-similarity_graph"},
    };
    backend->setQueue(0, 5);
    machine->setRunSeconds(3);
    group->setQueue(0, 5);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        backend->setTaskOutcome(BackendDouble::TaskOutcome::machineAssigned);
        machine->setOutcome(Outcome::finishes);
        machine->setFault({}, RouteFault::none);
        group->setOutcome(PrivateTaskDouble::Outcome::finishes);
        c.fault();
        prepare(c.kind);
        bloc->add(AICreateEvent{});
        ASSERT_TRUE(pumpUntil([this] { return holder().genState != EnumAIState::Normal; }));
        ASSERT_TRUE(pumpUntil([this] { return holder().genState == EnumAIState::Normal; }, 30000, 50));
        EXPECT_EQ(dialogs->shown, QStringList{"ai_fail"});
        EXPECT_TRUE(usage->sent.contains(QStringLiteral("generate:") + c.usage)) << usage->sent.join("|").toStdString();
        EXPECT_TRUE(holder().imgList.isEmpty());
        EXPECT_EQ(holder().genProgress, 0);
        EXPECT_FALSE(holder().schedulerX.isRunning());
        EXPECT_FALSE(holder().schedulerAIMachine.isRunning());
        const QString taskId = heldTaskId();
        ASSERT_FALSE(taskId.isEmpty());
        EXPECT_TRUE(pumpUntil([&] { return taskDeleted(c.kind, taskId); }));
        ASSERT_TRUE(photoshop->waitIdle(5000));
        EXPECT_FALSE(ranCall("RunPushImage"));
    }
}

// A cancel in each state of a task: the panel is Normal at once without a message, nothing polls
// the task again, and its server deletes it (the one the submission returns after the cancel too).
TEST_F(IndexBlocTaskTest, aCancelInEachStateOfATaskDeletesItOnItsServer)
{
    const struct {
        const char *name;
        AIEngineKind kind;
        // When the cancel comes; `submits` counts the submissions the servers received.
        std::function<bool(int submits)> when;
    } cases[] = {
        {"cloud uploading", AIEngineKind::server, [](int submits) { return submits > 0; }},
        {"cloud queued", AIEngineKind::server,
         [this](int) {
             return holder().genState == EnumAIState::Sorting && !backend->requests("api/aiTask/taskInfo").isEmpty();
         }},
        {"on the machine", AIEngineKind::server,
         [this](int) { return !machine->requests(AiMachineDouble::taskInfoRoute).isEmpty(); }},
        {"private uploading", AIEngineKind::private_server, [](int submits) { return submits > 0; }},
        {"private running", AIEngineKind::private_server,
         [this](int) { return holder().genState == EnumAIState::Generating && holder().genProgress > 0; }},
    };
    backend->setQueue(3, 5);
    machine->setOutcome(AiMachineDouble::Outcome::stalls);
    group->setOutcome(PrivateTaskDouble::Outcome::stalls);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        prepare(c.kind);
        const qsizetype deletesBefore = deletes(c.kind).size();
        int submits = 0;
        bool cancelled = false;
        // The cancel of an upload comes as the submission reaches its server, before it is answered.
        const QMetaObject::Connection watch = QObject::connect(&server, &HttpDoubleServer::requestReceived,
                                                               [&](const RecordedRequest &request) {
            if ((request.path.endsWith("api/aiTask/submit") && !request.path.startsWith("/machine"))
                || request.path.endsWith(PrivateTaskDouble::submitRoute))
                ++submits;
            if (!cancelled && c.when(submits)) {
                cancelled = true;
                bloc->add(CancelAITaskEvent{});
            }
        });
        bloc->add(AICreateEvent{});
        ASSERT_TRUE(pumpUntil([&] {
            if (!cancelled && c.when(submits)) {
                cancelled = true;
                bloc->add(CancelAITaskEvent{});
            }
            return cancelled && holder().genState == EnumAIState::Normal;
        }, 30000, 50));
        QObject::disconnect(watch);
        // One delete, of a task its server knows (after an upload, the one the submission made).
        ASSERT_TRUE(pumpUntil([&] { return deletes(c.kind).size() == deletesBefore + 1; }));
        EXPECT_TRUE(taskDeleted(c.kind, deletes(c.kind).last().formValue("task_id")));
        const qsizetype polls = backend->requests("api/aiTask/taskInfo").size()
            + machine->requests(AiMachineDouble::taskInfoRoute).size() + group->requests(PrivateTaskDouble::infoRoute).size();
        pumpUntil([] { return false; }, 1000, 50);
        EXPECT_EQ(backend->requests("api/aiTask/taskInfo").size() + machine->requests(AiMachineDouble::taskInfoRoute).size()
                      + group->requests(PrivateTaskDouble::infoRoute).size(),
                  polls);
        EXPECT_EQ(holder().genState, EnumAIState::Normal);
        EXPECT_TRUE(dialogs->shown.isEmpty());
        EXPECT_TRUE(holder().imgList.isEmpty());
    }
}
