// IRunControls: what the road of a generation run asks of the driver that runs it.

#pragma once

#include "core/json.h"
#include "engine/ai_result.h"
#include "engine/enum_ai_state.h"
#include "engine/generation_run.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

// The controls of a run that the roads (WebServiceRoad, CloudMachineRoad, PrivateTaskRoad) share:
// the window's progress, the submission of a server's task and the ticks of its polls, the usage
// events, and the run's ends with their notices. GenerationDriver implements them for the
// window; a road holds the run itself and asks run->isOver() after each of its waits, before it
// turns to its controls again.
class IRunControls {
public:
    using Run = GenerationRun;

    // The moments a run sends a usage event ("generate"), where the windows differ.
    enum class UsagePoint {
        webSuccess,       // the web service's picture is in the folder
        taskSuccess,      // the private server's picture is in the folder
        machineSuccess,   // the cloud machine's picture is in the folder
        webFailed,        // the web service refused or failed: %2 is its message
        webError,         // the web request threw: %2 is the error
        uploadFailed,     // the cloud could not take the pictures
        cloudRefused,     // the cloud refused the task: %2 is the code and message
        privateRefused,   // the private server refused the task
        submitError,      // a task submission threw: %2 is the error
        cloudTaskFailed,  // the cloud's task poll reported -1
        privateFailed,    // the private poll reported -1
        machineRefused,   // the cloud machine refused the job
        machineFailed,    // the machine poll reported -1
        downloadFailed,   // the machine's picture could not be fetched
        outputMissing,    // the private server's last reply held no picture, or a broken one
        machineCropFailed,
        privateCropFailed,
        smallCopyFailed,  // the cloud result could not be read back for its small copy
        pollError,        // a poll threw: %2 is the error
    };

    // One poll of a run's task, by the road that owns it.
    using Poll = std::function<QCoro::Task<>(std::shared_ptr<Run>)>;

    // The first poll of a task, or of its machine, comes this long after the polls start.
    static constexpr int firstPollDelayMs = 1000;

    virtual ~IRunControls() = default;

    // The window's state and progress, redrawn.
    virtual void refreshStateProgress(EnumAIState state, double progress) = 0;
    // Simulated progress for `run` from 0, one step a second, until its timers stop.
    virtual void startFakeProgress(const std::shared_ptr<Run> &run) = 0;
    // One step of simulated progress.
    virtual void fakeProgressStep() = 0;
    // The task waits in its server's queue, for `waitSeconds`, behind `waitCount` tasks when the
    // server tells.
    virtual void queued(qint64 waitSeconds, std::optional<qint64> waitCount) = 0;

    // The submission of a server road's task, shown as the upload. Nothing when it threw (the run
    // then failed), when the run ended meanwhile (the task the server made is then deleted) or
    // when the driver is gone.
    virtual QCoro::Task<std::optional<AITaskResult>> submitTask(std::shared_ptr<Run> run, Json map) = 0;
    // The server took the task of `run`: the run waits in line and `poll` ticks every `periodMs`
    // on the run's task timer.
    virtual void startTaskPolls(const std::shared_ptr<Run> &run, const char *where, Poll poll, int periodMs) = 0;
    // Runs one tick of `run` unless it is over: an error inside it ends the run as a failure.
    virtual void tick(const char *where, std::shared_ptr<Run> run, Poll poll) = 0;

    // The web service's picture is in its place: the run ends as a success.
    virtual void finishSuccess(const std::shared_ptr<Run> &run) = 0;
    // A server's picture is in the folder under its raw name: the crop, the cloud's small copy,
    // then the success.
    virtual QCoro::Task<> finishFromServer(std::shared_ptr<Run> run) = 0;
    // Ends `run` as a failure (unless it already ended) with `message` as its notice, none when
    // empty. The usage text goes the window's usual route; an empty one sends nothing.
    virtual void fail(const std::shared_ptr<Run> &run, const QString &message, const QString &usageText) = 0;
    // Ends `run` as a failure with the AI-failure notice and the usage event of `point`.
    virtual void failAt(const std::shared_ptr<Run> &run, UsagePoint point, const QString &detail = {}) = 0;
    // The AI-failure notice's text.
    virtual QString failText() const = 0;
    // The usage event of `point`, when the window sends one.
    virtual void report(UsagePoint point, const std::shared_ptr<Run> &run, const QString &detail = {}) = 0;
    // The notices a road ends a run with besides the AI failure.
    virtual void showNoControlNetDialog() = 0;
    virtual void showUploadFailDialog() = 0;

    // Whether a submission's answer is a task the server took.
    static bool accepted(const AITaskResult &result);
};
