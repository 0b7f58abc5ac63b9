#include "tool_page_fixture.h"

#include "core/event_bus.h"
#include "core/timer_service.h"
#include "engine/ai_panel_manager.h"
#include "model/export_folder.h"
#include "model/global_const.h"
#include "model/image_list_item.h"
#include "net/assets_cloud_storage.h"
#include "support/test_support.h"
#include "toolwin/ai_loading_ui.h"
#include "ui/controls/progress_pill.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>

namespace {

QByteArray hashOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

} // namespace

// The generation cycle of the AI tool windows on a test tool page, on the virtual clock, against
// the doubles of Photoshop, the web service, the task servers and the main window.
class BaseAIBlocTest : public ToolPageFixture {
protected:
    std::string said() const
    {
        return (dialogs->shown + mainWindowUsage() + ownUsage()).join(" | ").toStdString();
    }
    // A hold that lasts until `released` is set.
    static std::function<QCoro::Task<>()> holdUntil(const bool &released)
    {
        return [&released]() -> QCoro::Task<> {
            while (!released)
                co_await TimerService::instance().sleep(10);
        };
    }
    QList<RecordedRequest> engineRequests() const
    {
        QList<RecordedRequest> requests = sd.requests("/sdapi/v1/txt2img");
        requests += backend->requests("api/aiTask/submit");
        requests += group->requests(PrivateTaskDouble::submitRoute);
        return requests;
    }
};

// Each road ends with the picture in the window's folder and the state PushImage; nothing is
// placed into the document. The operation is the window's own, whatever the main window shows.
TEST_F(BaseAIBlocTest, eachEngineRoadEndsInPushImageAndLeavesTheDocumentAlone)
{
    backend->setQueue(0, 5);
    machine->setRunSeconds(3);
    group->setQueue(0, 5);
    const struct {
        AIEngineKind kind;
        // The success event the cycle sends itself: only the cloud machine's, on the window's own log.
        bool ownSuccessEvent;
    } cases[] = {
        {AIEngineKind::stable_diffusion, false},
        {AIEngineKind::server, true},
        {AIEngineKind::private_server, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(AIEngineKindExtension::name(c.kind).toStdString());
        ASSERT_NO_FATAL_FAILURE(makePage(c.kind));
        main.usageLog->sent.clear();
        const qsizetype ownBefore = ownUsage().size();
        const Params exported = state().params;
        ASSERT_TRUE(generate()) << said();
        EXPECT_EQ(holder().genState, EnumAIState::PushImage) << said();
        EXPECT_EQ(holder().genProgress, 0);
        EXPECT_TRUE(dialogs->shown.contains("centre:tip_ai_complete")) << said();
        ASSERT_TRUE(state().resItem);
        const ImageListItem &item = *state().resItem;
        EXPECT_EQ(item.pid, exported.pid);
        EXPECT_EQ(item.params.type, AIOperateKey::art_fusion);
        EXPECT_EQ(QImage(item.aiImg()).size(), QSize(qRound(item.psConfig.size_ai.value(0)), qRound(item.psConfig.size_ai.value(1))));
        // The success hook ran once, while the run's folder was still the current one and before
        // the state left the running ones.
        ASSERT_EQ(page->successes.size(), 1);
        EXPECT_NE(page->successes[0].first, EnumAIState::Normal);
        EXPECT_NE(page->successes[0].first, EnumAIState::PushImage);
        EXPECT_EQ(page->successes[0].second, exported.outputFolder);
        const auto ownSuccess = [&] { return ownUsage().mid(ownBefore).contains("generate:success msg-art_fusion"); };
        pumpUntil(ownSuccess, c.ownSuccessEvent ? 30000 : 500);
        EXPECT_EQ(ownSuccess(), c.ownSuccessEvent) << said();
        EXPECT_FALSE(mainWindowUsage().join("|").contains("success")) << said();
        ASSERT_TRUE(photoshop->waitIdle(5000));
        EXPECT_FALSE(ranCall(QStringLiteral("RunPushImage")));
        EXPECT_FALSE(ticking(page->driver().current()));
    }
    // The request the web service received: the window's prompt and the fixed negative suffix.
    const Json body = sd.bodies("/sdapi/v1/txt2img").last();
    EXPECT_EQ(body["prompt"], "ink wash");
    EXPECT_EQ(body["negative_prompt"], (QStringLiteral(", ") + GlobalConst::defaultNegativePrompt).toStdString());
}

// After a result the next generation works in a new folder holding copies of every file; the
// result before keeps its own. After a cancel the next one works in the same folder again.
TEST_F(BaseAIBlocTest, theGenerationAfterAResultWorksInACopyOfTheFolder)
{
    ASSERT_NO_FATAL_FAILURE(makePage());
    ASSERT_TRUE(generate());
    ASSERT_EQ(holder().genState, EnumAIState::PushImage);
    const Params first = state().params;
    const QStringList firstFiles = filesIn(first.outputFolder);
    const QByteArray firstResult = hashOf(first.outputFolder + first.ai_file_name);
    ASSERT_TRUE(firstFiles.contains(first.ai_file_name));

    main.usageLog->sent.clear();
    ASSERT_TRUE(generate(true));
    ASSERT_EQ(holder().genState, EnumAIState::PushImage) << said();
    const Params second = state().params;
    EXPECT_NE(second.pid, first.pid);
    EXPECT_EQ(second.outputFolder, ExportFolder::getOutputFolder(second.pid));
    for (const QString &file : firstFiles)
        EXPECT_TRUE(QFile::exists(second.outputFolder + file)) << file.toStdString();
    EXPECT_EQ(hashOf(first.outputFolder + first.ai_file_name), firstResult);
    EXPECT_EQ(state().resItem->pid, second.pid);
    EXPECT_EQ(mainWindowUsage().value(0), "generate_again:type - art_fusion");
    EXPECT_EQ(page->calls.filter("prepare again").size(), 1);

    // A cancelled run leaves no result: the next one reuses its folder.
    sd.setGenerationDelayMs(3000);
    page->onDoTaskAgain(false);
    ASSERT_TRUE(pumpUntil([this] { return holder().genState == EnumAIState::Generating; }));
    const QString cancelledPid = state().params.pid;
    EXPECT_NE(cancelledPid, second.pid);
    page->onCancelTask();
    ASSERT_TRUE(pumpUntil([this] { return holder().genState == EnumAIState::Normal; }));
    EXPECT_FALSE(state().resItem);
    sd.setGenerationDelayMs(0);
    ASSERT_TRUE(generate());
    EXPECT_EQ(state().params.pid, cancelledPid);
}

// The task servers' failures, as in the main panel (one table): the AI-failure notice, no
// result, the timers stopped, the task deleted, and the tool window's usage event on its route.
TEST_F(BaseAIBlocTest, eachFailureOfTheTaskServersEndsNormalWithTheFailureDialogAndDeletesTheTask)
{
    backend->setQueue(0, 5);
    machine->setRunSeconds(3);
    group->setQueue(0, 5);
    for (const TaskFailureCase &c : taskFailureCases()) {
        SCOPED_TRACE(c.name);
        resetTaskFaults();
        c.fault(*this);
        ASSERT_NO_FATAL_FAILURE(makePage(c.kind));
        main.usageLog->sent.clear();
        const qsizetype ownBefore = ownUsage().size();
        ASSERT_TRUE(generate());
        EXPECT_EQ(holder().genState, EnumAIState::Normal);
        EXPECT_EQ(dialogs->shown, QStringList{"ai_fail"});
        const QString expected = QString(c.toolUsage).replace("%1", "art_fusion");
        if (!expected.isEmpty()) {
            ASSERT_TRUE(pumpUntil([&] {
                return (c.toolRoute == UsageRoute::own ? ownUsage().mid(ownBefore) : mainWindowUsage())
                    .contains("generate:" + expected);
            }, 5000)) << said();
        }
        EXPECT_FALSE(state().resItem);
        EXPECT_EQ(holder().genProgress, 0);
        EXPECT_FALSE(ticking(page->driver().current()));
        const QString taskId = taskOf(page->driver().current());
        ASSERT_FALSE(taskId.isEmpty());
        EXPECT_TRUE(pumpUntil([&] { return taskDeleted(c.kind, taskId); }, 30000));
        EXPECT_FALSE(ranCall(QStringLiteral("RunPushImage")));
    }
}

// A cancel in each state of a task, as in the main panel (one table): Normal at once without a
// message, exactly one task deleted on its server, and no poll after it.
TEST_F(BaseAIBlocTest, aCancelInEachStateOfATaskDeletesExactlyThatTask)
{
    backend->setQueue(3, 5);
    machine->setOutcome(AiMachineDouble::Outcome::stalls);
    group->setOutcome(PrivateTaskDouble::Outcome::stalls);
    for (const TaskCancelCase &c : taskCancelCases()) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(makePage(c.kind));
        const qsizetype deletesBefore = deletes(c.kind).size();
        ASSERT_TRUE(cancelAt(c, [this] { page->onDoTaskAgain(false); }, [this] { page->onCancelTask(); }));
        ASSERT_TRUE(pumpUntil([&] { return deletes(c.kind).size() == deletesBefore + 1; }, 10000));
        EXPECT_TRUE(taskDeleted(c.kind, deletes(c.kind).last().formValue("task_id")));
        const qsizetype pollsBefore = polls();
        // Two of the slowest poll's intervals.
        EXPECT_TRUE(pumpFor(10000, 50));
        EXPECT_EQ(polls(), pollsBefore);
        EXPECT_EQ(deletes(c.kind).size(), deletesBefore + 1);
        EXPECT_EQ(holder().genState, EnumAIState::Normal);
        EXPECT_TRUE(dialogs->shown.isEmpty()) << said();
        EXPECT_FALSE(state().resItem);
    }
}

// The web service's generation cancelled while it runs: Normal at once, nothing shown, also when
// the service's answer comes after the cancel.
TEST_F(BaseAIBlocTest, aCancelWhileTheWebServiceGeneratesShowsNothing)
{
    ASSERT_NO_FATAL_FAILURE(makePage());
    sd.setGenerationDelayMs(3000);
    page->onDoTaskAgain(false);
    ASSERT_TRUE(pumpUntil([this] { return holder().genState == EnumAIState::Generating && holder().genProgress > 0; }));
    page->onCancelTask();
    ASSERT_TRUE(pumpUntil([this] { return holder().genState == EnumAIState::Normal; }));
    // The service's answer, when it still comes, has come once its connection is gone.
    EXPECT_TRUE(pumpUntil([this] { return server.openConnections() == 0; }, 10000));
    EXPECT_TRUE(pumpFor(2000, 50));
    EXPECT_EQ(holder().genState, EnumAIState::Normal);
    EXPECT_TRUE(dialogs->shown.isEmpty()) << said();
    EXPECT_FALSE(state().resItem);
    EXPECT_TRUE(page->successes.isEmpty());
    EXPECT_FALSE(ticking(page->driver().current()));
}

// The user switches engines while a cloud task waits (the window's focus takes the new one): the
// task goes on to its picture with the engine that submitted it.
TEST_F(BaseAIBlocTest, anEngineSwitchWhileATaskRunsLeavesTheRunOnItsOwnEngine)
{
    holdQueue();
    ASSERT_NO_FATAL_FAILURE(makePage(AIEngineKind::server));
    page->onDoTaskAgain(false);
    ASSERT_TRUE(pumpUntil([this] { return queuedAndPolled(); }, 90000));
    const AIEngineItemEntity web = webServiceEntry(QStringLiteral("1700000000001"));
    ASSERT_TRUE(TestSupport::runTask(engines->add(web)));
    sendEvent(OnFocusEvent{true});
    ASSERT_TRUE(pumpUntil([this, &web] { return page->state().curEngineCfg && page->state().curEngineCfg->id == web.id; }));
    EXPECT_EQ(holder().genState, EnumAIState::Sorting);
    releaseQueue();
    ASSERT_TRUE(pumpUntil([this] { return ended(); }, 60000, 50));
    EXPECT_EQ(holder().genState, EnumAIState::PushImage) << said();
    EXPECT_TRUE(state().resItem);
    EXPECT_TRUE(sd.requests("/sdapi/v1/txt2img").isEmpty());
}

// A newly picked engine that cannot be reached (a web service that is down) while a cloud task
// waits in the queue: the window shows the engine disconnected, but the run goes on to its picture
// on the engine that submitted it, and the loading view keeps drawing that engine (no progress
// bar: the cloud reports none worth one). A failed test of the run's own engine still ends it.
TEST_F(BaseAIBlocTest, aFailedTestOfANewlyPickedEngineLeavesTheRunOnItsOwnEngine)
{
    holdQueue();
    ASSERT_NO_FATAL_FAILURE(makePage(AIEngineKind::server));
    page->onDoTaskAgain(false);
    ASSERT_TRUE(pumpUntil([this] { return queuedAndPolled(); }, 90000));
    const qsizetype deletesBefore = deletes(AIEngineKind::server).size();
    sd.setFault("/sdapi/v1/sd-models", SdWebuiDouble::Fault::status500);
    ASSERT_TRUE(TestSupport::runTask(engines->add(webServiceEntry(QStringLiteral("1700000000001")))));
    sendEvent(OnFocusEvent{true});
    ASSERT_TRUE(pumpUntil([this] { return page->state().connState == AIConnState::disconnected; }));
    // The run polls on: a cancelled one would have stopped.
    const qsizetype polled = backend->requests("api/aiTask/taskInfo").size();
    ASSERT_TRUE(pumpUntil([&] { return backend->requests("api/aiTask/taskInfo").size() > polled; }));
    EXPECT_EQ(holder().genState, EnumAIState::Sorting) << said();
    EXPECT_EQ(deletes(AIEngineKind::server).size(), deletesBefore);
    {
        AILoadingUI view(*page, AILoadingUI::Collaborators{}, QSizeF(800, 800), QString(), QSizeF(512, 512));
        EXPECT_FALSE(view.progressBar()->isVisibleTo(&view));
        EXPECT_EQ(view.stateText(), "sorting_p");
    }

    releaseQueue();
    ASSERT_TRUE(pumpUntil([this] { return ended(); }, 60000, 50));
    EXPECT_EQ(holder().genState, EnumAIState::PushImage) << said();
    EXPECT_TRUE(state().resItem);
    EXPECT_TRUE(sd.requests("/sdapi/v1/txt2img").isEmpty());

    // The run's own engine fails its test: the run ends, without a word.
    sd.setFault("/sdapi/v1/sd-models", SdWebuiDouble::Fault::none);
    ASSERT_NO_FATAL_FAILURE(makePage());
    sd.setGenerationDelayMs(3000);
    page->onDoTaskAgain(false);
    ASSERT_TRUE(pumpUntil([this] { return holder().genState == EnumAIState::Generating; }));
    sd.setFault("/sdapi/v1/sd-models", SdWebuiDouble::Fault::status500);
    sendEvent(OnFocusEvent{true});
    ASSERT_TRUE(pumpUntil([this] { return holder().genState == EnumAIState::Normal; }));
    EXPECT_EQ(page->state().connState, AIConnState::disconnected);
    EXPECT_TRUE(dialogs->shown.isEmpty()) << said();
    EXPECT_FALSE(state().resItem);
}

// A cancel while a hook of the window waits: the run ends there, and no engine hears of it.
TEST_F(BaseAIBlocTest, aCancelWhileAHookWaitsEndsTheRunBeforeTheEngine)
{
    for (const char *hook : {"prepare", "initConfig"}) {
        SCOPED_TRACE(hook);
        ASSERT_NO_FATAL_FAILURE(makePage());
        bool released = false;
        (QLatin1String(hook) == QLatin1String("prepare") ? page->holdPrepare : page->holdInitConfig) =
            holdUntil(released);
        const qsizetype before = engineRequests().size();
        page->onDoTaskAgain(false);
        ASSERT_TRUE(pumpUntil([&] { return page->calls.contains(QString::fromLatin1(hook)); }));
        EXPECT_EQ(holder().genState, EnumAIState::Uploading);
        page->onCancelTask();
        ASSERT_TRUE(pumpUntil([this] { return holder().genState == EnumAIState::Normal; }));
        released = true;
        EXPECT_TRUE(pumpFor(15000, 50));
        EXPECT_EQ(engineRequests().size(), before);
        EXPECT_EQ(holder().genState, EnumAIState::Normal);
        EXPECT_TRUE(dialogs->shown.isEmpty()) << said();
    }
}

// A hook that fails, or a folder that cannot be copied, ends the run as a failure: the notice,
// the usage event, no engine request, and the generate action works again; the result before
// keeps its folder.
TEST_F(BaseAIBlocTest, aFailedHookOrFolderCopyEndsTheRunAsAFailure)
{
    QString blocked;
    const struct {
        const char *name;
        std::function<void()> fault;
    } cases[] = {
        {"hook throws", [this] { page->prepareFailure = QStringLiteral("no style"); }},
        // The folder the copy goes to holds a folder where the picture must go.
        {"copy fails", [this, &blocked] {
             const QString next = ExportFolder::newGenerationId(state().params.pid);
             blocked = ExportFolder::getOutputFolder(next);
             QDir().mkpath(blocked + state().params.origin_file_name + "/x");
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(makePage());
        ASSERT_TRUE(generate());
        ASSERT_EQ(holder().genState, EnumAIState::PushImage);
        const Params first = state().params;
        const QByteArray firstResult = hashOf(first.outputFolder + first.ai_file_name);
        dialogs->shown.clear();
        main.usageLog->sent.clear();
        const qsizetype before = engineRequests().size();
        c.fault();
        ASSERT_TRUE(generate());
        EXPECT_EQ(holder().genState, EnumAIState::Normal);
        EXPECT_EQ(dialogs->shown, QStringList{"ai_fail"});
        ASSERT_TRUE(pumpUntil([this] { return !mainWindowUsage().filter("generate:fail msg-art_fusion-").isEmpty(); }, 30000))
            << said();
        EXPECT_EQ(engineRequests().size(), before);
        page->prepareFailure.clear();
        if (!blocked.isEmpty())
            QDir(blocked).removeRecursively();
        ASSERT_TRUE(generate());
        EXPECT_EQ(holder().genState, EnumAIState::PushImage) << said();
        EXPECT_EQ(hashOf(first.outputFolder + first.ai_file_name), firstResult);
    }
}

// Closing while a task runs: the cancel question; confirmed, the task is cancelled and deleted on
// its server before the window closes; "think more" keeps both.
TEST_F(BaseAIBlocTest, closingDuringAGenerationDeletesItsTaskBeforeTheWindowCloses)
{
    backend->setQueue(3, 5);
    for (const bool confirm : {false, true}) {
        SCOPED_TRACE(confirm ? "confirmed" : "think more");
        ASSERT_NO_FATAL_FAILURE(makePage(AIEngineKind::server));
        window->closed = 0;
        dialogs->answer = confirm;
        page->onDoTaskAgain(false);
        ASSERT_TRUE(pumpUntil([this] {
            return holder().genState == EnumAIState::Sorting && !taskOf(page->driver().current()).isEmpty();
        }));
        const QString taskId = taskOf(page->driver().current());
        bool deletedAtClose = false;
        window->onClose = [&] { deletedAtClose = taskDeleted(AIEngineKind::server, taskId); };
        const int asked = dialogs->asked;
        sendEvent(OnHotkeyEvent{HotKeyEnum::close_dialog});
        ASSERT_TRUE(pumpUntil([&] { return dialogs->asked > asked; }));
        // A confirmed close comes at once; a refused one does not come while the task waits in
        // its queue (a third of a minute).
        if (confirm)
            pumpUntil([&] { return window->closed > 0; }, 30000, 50);
        else
            EXPECT_TRUE(pumpFor(10000, 50));
        if (confirm) {
            EXPECT_EQ(window->closed, 1);
            EXPECT_TRUE(deletedAtClose);
            EXPECT_EQ(holder().genState, EnumAIState::Normal);
        } else {
            EXPECT_EQ(window->closed, 0);
            EXPECT_TRUE(holder().isStateGenerating());
            EXPECT_FALSE(taskDeleted(AIEngineKind::server, taskId));
        }
        window->onClose = nullptr;
        page->onCancelTask();
        pumpUntil([this] { return holder().genState == EnumAIState::Normal; });
    }
}

// Closing while a task is being submitted: the server makes the task, but only its answer names
// it. The confirmed close waits for that answer, and the window closes once the task it names is
// deleted on its server. An answer that outlasts the window's wait keeps the window no longer.
TEST_F(BaseAIBlocTest, closingWhileATaskIsSubmittedDeletesTheTaskItsAnswerNames)
{
    const struct {
        const char *name;
        AIEngineKind kind;
        // The held answer comes while the window waits; else only after it closed.
        bool answered;
    } cases[] = {
        {"cloud", AIEngineKind::server, true},
        {"private server", AIEngineKind::private_server, true},
        {"cloud, answered too late", AIEngineKind::server, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        closeWaitMs = c.answered ? BaseAIBloc::Collaborators{}.closeWaitMs : 1000;
        ASSERT_NO_FATAL_FAILURE(makePage(c.kind));
        // The main window takes a close request half a second after the one before.
        moveClock(1000);
        window->closed = 0;
        dialogs->answer = true;
        const qsizetype deletesBefore = deletes(c.kind).size();
        const auto release = [&] {
            if (c.kind == AIEngineKind::server)
                backend->releaseHeld();
            else
                group->releaseHeld();
        };
        if (c.kind == AIEngineKind::server)
            backend->holdNext(QStringLiteral("api/aiTask/submit"));
        else
            group->holdNext(QString::fromLatin1(PrivateTaskDouble::submitRoute));
        page->onDoTaskAgain(false);
        ASSERT_TRUE(pumpUntil([this] { return server.heldAnswers() == 1; }));
        EXPECT_EQ(holder().genState, EnumAIState::Uploading);
        bool deletedAtClose = false;
        window->onClose = [&] {
            const QList<RecordedRequest> sent = deletes(c.kind);
            deletedAtClose = sent.size() == deletesBefore + 1 && taskDeleted(c.kind, sent.last().formValue("task_id"));
        };
        const int asked = dialogs->asked;
        sendEvent(OnHotkeyEvent{HotKeyEnum::close_dialog});
        // The clock stands while the answer is held, so that no time-out ends the submission.
        ASSERT_TRUE(pumpUntil([&] { return dialogs->asked > asked && holder().genState == EnumAIState::Normal; },
                              30000, 0));
        TestSupport::drainEvents();
        EXPECT_EQ(window->closed, 0) << "closed before the submission was answered";
        if (c.answered)
            release();
        ASSERT_TRUE(pumpUntil([&] { return window->closed == 1; }, 30000, 50));
        EXPECT_EQ(deletedAtClose, c.answered);
        window->onClose = nullptr;
        if (!c.answered) {
            // The page lives on here, unlike the window's process: the late answer's task goes.
            release();
            EXPECT_TRUE(pumpUntil([&] { return deletes(c.kind).size() == deletesBefore + 1; }, 30000, 50));
        }
        EXPECT_EQ(holder().genState, EnumAIState::Normal);
        EXPECT_FALSE(state().resItem);
    }
}

// Nothing runs: the close needs no question. A failed connection test after a result ends
// nothing that runs: the result stays, and the next generation still works in a copy of its folder.
TEST_F(BaseAIBlocTest, withoutARunningGenerationTheWindowClosesAtOnceAndAResultStays)
{
    ASSERT_NO_FATAL_FAILURE(makePage());
    sendEvent(OnHotkeyEvent{HotKeyEnum::close_dialog});
    ASSERT_TRUE(pumpUntil([this] { return window->closed == 1; }));
    EXPECT_EQ(dialogs->asked, 0);

    ASSERT_TRUE(generate());
    ASSERT_EQ(holder().genState, EnumAIState::PushImage);
    const Params first = state().params;
    const QByteArray firstResult = hashOf(first.outputFolder + first.ai_file_name);
    sd.setFault("/sdapi/v1/sd-models", SdWebuiDouble::Fault::status500);
    sendEvent(OnFocusEvent{true});
    ASSERT_TRUE(pumpUntil([this] { return page->state().connState == AIConnState::disconnected; }));
    EXPECT_TRUE(pumpFor(5000, 50));
    EXPECT_EQ(holder().genState, EnumAIState::Normal);
    ASSERT_TRUE(state().resItem);
    EXPECT_EQ(state().resItem->pid, first.pid);

    sd.setFault("/sdapi/v1/sd-models", SdWebuiDouble::Fault::none);
    sendEvent(OnFocusEvent{true});
    ASSERT_TRUE(pumpUntil([this] { return page->state().connState == AIConnState::connected; }));
    ASSERT_TRUE(generate());
    EXPECT_EQ(holder().genState, EnumAIState::PushImage) << said();
    EXPECT_NE(state().params.pid, first.pid);
    EXPECT_EQ(hashOf(first.outputFolder + first.ai_file_name), firstResult);
}

// A window whose logic closes while its engine test waits for the service lets go of the test at
// once (its connection closed, not left to the answer or the time-out); the test's late end
// touches nothing of the closed window.
TEST_F(BaseAIBlocTest, closingDuringAnEngineTestCancelsTheTest)
{
    ASSERT_NO_FATAL_FAILURE(makePage());
    sd.setFault("/sdapi/v1/sd-models", SdWebuiDouble::Fault::held);
    sendEvent(OnFocusEvent{true});
    ASSERT_TRUE(pumpUntil([this] { return server.heldAnswers() == 1; }));
    page.reset();
    EXPECT_TRUE(allConnectionsClosed());
    server.feedHeld(1 << 20);
    EXPECT_TRUE(pumpFor(1000));
}

// Only the cycle's own cancel question is dismissed when the web service's picture arrives, and
// only then; a task server's success leaves dialogs alone.
TEST_F(BaseAIBlocTest, aLocalSuccessDismissesOnlyTheWindowsOwnCancelQuestion)
{
    backend->setQueue(0, 5);
    machine->setRunSeconds(3);
    for (const AIEngineKind kind : {AIEngineKind::stable_diffusion, AIEngineKind::server}) {
        SCOPED_TRACE(AIEngineKindExtension::name(kind).toStdString());
        ASSERT_NO_FATAL_FAILURE(makePage(kind));
        dialogs->dismissed = 0;
        ASSERT_TRUE(generate());
        ASSERT_EQ(holder().genState, EnumAIState::PushImage);
        EXPECT_EQ(dialogs->dismissed, kind == AIEngineKind::stable_diffusion ? 1 : 0);
    }
}

// The generate action while a generation runs is refused with a hint, from the button and from
// the hot key; a window whose check says no changes nothing.
TEST_F(BaseAIBlocTest, theGenerateActionIsRefusedWhileOneRunsAndWhenTheWindowSaysNo)
{
    ASSERT_NO_FATAL_FAILURE(makePage());
    sd.setGenerationDelayMs(3000);
    page->onDoTaskAgain(false);
    ASSERT_TRUE(pumpUntil([this] { return holder().genState == EnumAIState::Generating; }));
    sendEvent(HotkeyGenerate{});
    page->onDoTaskAgain(true);
    pumpUntil([] { return false; }, 200, 10);
    EXPECT_EQ(dialogs->shown, (QStringList{"toast:other_doing", "toast:other_doing"}));
    EXPECT_EQ(page->calls.filter("checkEnv").size(), 1);
    // Refused while it ran: the service need not take the rest of its time.
    ASSERT_TRUE(pumpUntil([this] {
        server.answerDelayedNow();
        return ended();
    }));

    sd.setGenerationDelayMs(0);
    const EnumAIState before = holder().genState;
    page->envReady = false;
    page->onDoTaskAgain(false);
    pumpUntil([] { return false; }, 300, 10);
    EXPECT_EQ(holder().genState, before);
    EXPECT_EQ(page->calls.filter("prepare").size(), 1);
}
