// CloudMachineRoad: a generation run through the vendor's cloud and the machine it hands the task to.

#include "engine/cloud_machine_road.h"

#include "core/log_x.h"
#include "core/test_time_utils.h"
#include "engine/abs_ai_engine.h"
#include "engine/i_ai_machine.h"
#include "engine/server_engine.h"
#include "net/cancel_token.h"

#include <stdexcept>

// The controls are held by reference, so they must outlive this object.
CloudMachineRoad::CloudMachineRoad(IRunControls &controls, bool idleSteps)
    : m_controls(controls)
    , m_idleSteps(idleSteps)
{
}

// Completes once the submission is answered, not when the picture is ready: on acceptance it
// registers taskPoll with the controls, and the rest of the run happens in later polls.
QCoro::Task<> CloudMachineRoad::drive(std::shared_ptr<Run> run, Json map)
{
    TestTimeUtils::time(QStringLiteral("执行jsx时间"));
    const std::optional<AITaskResult> submitted = co_await m_controls.submitTask(run, std::move(map));
    if (!submitted)
        co_return;
    const AITaskResult &result = *submitted;
    TestTimeUtils::time(QStringLiteral("上传图片并提交任务时间"));
    // Kept on the run because handOverToMachine and machinePoll pass both to the machine's calls;
    // an absent one becomes an empty object.
    run->machineParams = result.params.value_or(Json::object());
    run->machineBody = result.body.value_or(Json::object());
    if (IRunControls::accepted(result)) {
        m_controls.startTaskPolls(
            run, "cloud task poll", [this](std::shared_ptr<Run> polled) { return taskPoll(std::move(polled)); },
            taskPollMs);
    } else if (result.code == AIResultCode::upload_fail) {
        // The dialog tells the user about a failed upload, so the run is failed with empty
        // arguments; a refusal below passes its code and message on as text instead.
        m_controls.report(UsagePoint::uploadFailed, run);
        m_controls.showUploadFailDialog();
        m_controls.fail(run, {}, {});
    } else {
        m_controls.failAt(run, UsagePoint::cloudRefused, toString(result.code) + QLatin1Char(',') + result.msg);
    }
}

std::shared_ptr<IAIMachine> CloudMachineRoad::machineOf(const std::shared_ptr<Run> &run)
{
    // The cast shares ownership with the engine, so the machine stays alive while a caller is
    // suspended on one of its calls.
    std::shared_ptr<IAIMachine> machine = std::dynamic_pointer_cast<IAIMachine>(run->requireEngine());
    if (!machine)
        throw std::runtime_error("the engine has no AI machine");
    return machine;
}

// One question to the backend about the task. Progress -1 fails the run, a value above 0 moves the
// bar, anything else shows the place in the queue; an answer that names a machine also ends these
// polls and starts the hand-over.
QCoro::Task<> CloudMachineRoad::taskPoll(std::shared_ptr<Run> run)
{
    run->cancelToken = std::make_shared<CancelToken>();
    Json query = Json::object();
    query["task_id"] = run->taskId.toStdString();
    if (const auto &last = run->lastDetail) {
        query["last_total"] = last->total;
        query["last_time"] = last->time;
        query["last_wait_count"] = last->waitCount;
    }
    const std::shared_ptr<AbsAIEngine> engine = run->requireEngine();
    AITaskResult result = co_await engine->aiProgress(std::move(query));
    // A poll answering after the machine took over has nothing left to say.
    if (run->isOver() || run->machineAssigned)
        co_return;
    run->lastDetail.reset();
    const AiMachineDetail *detail = result.data ? std::get_if<AiMachineDetail>(&*result.data) : nullptr;
    // A failed answer ends the run only when it carries progress -1; any other leaves the run as
    // it is, and a later poll asks again.
    if (!result.isSuc() || !detail) {
        if (detail && detail->progress == -1) {
            LogX::e(QStringLiteral("aiProgress Fail"));
            m_controls.failAt(run, UsagePoint::cloudTaskFailed);
        }
        co_return;
    }
    if (detail->progress == -1) {
        LogX::e(QStringLiteral("aiProgress Fail"));
        m_controls.failAt(run, UsagePoint::cloudTaskFailed);
    } else if (detail->progress > 0) {
        // Progress arrives in percent and is shown as a fraction: 45 becomes 0.45.
        m_controls.refreshStateProgress(EnumAIState::Generating, detail->progress / 100.0);
    } else {
        m_controls.queued(detail->time, detail->waitCount);
    }
    // After the state update: the hand-over may end the run before it returns.
    if (detail->hasMachine() && !run->isOver()) {
        run->cancelToken.reset();
        run->taskTimer.cancel();
        // These keys join the body that came with the submission; the hand-over, the machine polls
        // and the download all receive that one body, so they must be set before the hand-over
        // starts.
        run->machineBody["al_api"] = detail->alApi.toStdString();
        run->machineBody["al_token"] = detail->alToken.toStdString();
        run->machineBody["task_id"] = run->taskId.toStdString();
        LogX::i(QStringLiteral("获取到AI机器"));
        // Once: a second poll still in flight may see the machine too.
        if (!run->machineAssigned) {
            run->machineAssigned = true;
            m_controls.tick("machine hand-over", run,
                            [this](std::shared_ptr<Run> handed) { return handOverToMachine(std::move(handed)); });
        }
    }
}

// Gives the task to the machine and starts the machine polls only after it has accepted. A refusal
// fails the run without another try.
QCoro::Task<> CloudMachineRoad::handOverToMachine(std::shared_ptr<Run> run)
{
    const std::shared_ptr<IAIMachine> machine = machineOf(run);
    const AITaskResult result = co_await machine->aiMachineFunc(run->params.type, run->machineBody, run->machineParams);
    // The run can end while the call is suspended; starting the timer then would poll for a run
    // nobody waits for.
    if (run->isOver())
        co_return;
    TestTimeUtils::time(QStringLiteral("向AI提交任务时间"));
    if (!result.isSuc()) {
        LogX::e(QStringLiteral("aiMachineFunc Fail"));
        m_controls.failAt(run, UsagePoint::machineRefused);
        co_return;
    }
    // The callback shares ownership of the run, but captures this object as a bare pointer, so the
    // road must outlive the timer.
    run->machineTimer.start(
        [this, run] {
            m_controls.tick("machine poll", run, [this](std::shared_ptr<Run> polled) { return machinePoll(std::move(polled)); });
        },
        machinePollMs, IRunControls::firstPollDelayMs);
}

// One question to the machine. At 100 or more it downloads the picture and finishes the run, at -1
// it fails the run, and in between it only moves the bar.
QCoro::Task<> CloudMachineRoad::machinePoll(std::shared_ptr<Run> run)
{
    if (run->completing)
        co_return;
    run->cancelToken = std::make_shared<CancelToken>();
    Json query = Json::object();
    query["task_id"] = run->taskId.toStdString();
    const std::shared_ptr<IAIMachine> machine = machineOf(run);
    const AITaskResult result = co_await machine->aiMachineProgress(std::move(query), run->machineBody, run->machineParams);
    if (run->isOver() || run->completing)
        co_return;
    const AIMachineProgress *progress = result.data ? std::get_if<AIMachineProgress>(&*result.data) : nullptr;
    if (!progress)
        co_return;
    // A failed poll with a progress is the machine giving up on the task (timed out, or no longer
    // knowing it): it will never finish.
    if (!result.isSuc() && progress->progress != -1)
        co_return;
    if (progress->progress >= 100) {
        TestTimeUtils::time(QStringLiteral("AI进度完成100%时间"));
        // Set before the download suspends this poll: another poll that starts or answers
        // meanwhile sees the flag and leaves, so the picture is not downloaded and finished twice.
        run->completing = true;
        run->cancelToken.reset();
        run->machineTimer.cancel();
        // The checked download: the machine's address is vetted, the task id goes into the query
        // encoded, and only a whole picture replaces the file.
        auto downloading = ServerEngine::downloadResult(NetX(), run->machineBody, run->rawPicturePath());
        const AITaskResult downloaded = co_await downloading;
        // The run may have ended during the download; its file is then neither reported as a
        // failure nor turned into a result.
        if (run->isOver())
            co_return;
        if (!downloaded.isSuc()) {
            m_controls.failAt(run, UsagePoint::downloadFailed);
            co_return;
        }
        co_await m_controls.finishFromServer(run);
    } else if (progress->progress == -1) {
        m_controls.failAt(run, UsagePoint::machineFailed);
    } else if (progress->progress <= 0 || (progress->progress < 1 && !m_idleSteps)) {
        // Reached at 0 or below, and for a fraction under 1 when idle steps are off. A progress of
        // 0.5 therefore shows as 0 without idle steps, but as 0.005 with them, through the last
        // branch.
        if (m_idleSteps)
            m_controls.fakeProgressStep();
        else
            m_controls.refreshStateProgress(EnumAIState::Generating, 0);
    } else {
        m_controls.refreshStateProgress(EnumAIState::Generating, progress->progress / 100.0);
    }
}
