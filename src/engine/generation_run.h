// GenerationRun: one generation run and what it holds while it goes.

#pragma once

#include "core/json.h"
#include "core/scheduler_x.h"
#include "engine/ai_engine_kind.h"
#include "model/ai_task_detail.h"
#include "model/params.h"
#include "model/ps_config.h"

#include <QString>

#include <memory>
#include <optional>

class AbsAIEngine;
class CancelToken;

// One generation of a window from the moment it begins until it ends, with everything it holds
// meanwhile: its request, the task the server gave it, the token of the engine call on its way,
// its timers and the task detail its server answered last. The driver that begins it and the road
// that takes it share it; a road's coroutines hold it past their waits, so a run may outlive its
// driver, which controlsAlive() tells them.
class GenerationRun {
public:
    // Where a server road writes the engine's picture before it is cut to the selection.
    static inline const QString tempPrefix = QStringLiteral("temp_");

    // `controlsAlive` turns false when the driver that runs this run goes.
    GenerationRun(quint64 id, std::shared_ptr<const bool> controlsAlive);
    ~GenerationRun();
    GenerationRun(const GenerationRun &) = delete;
    GenerationRun &operator=(const GenerationRun &) = delete;

    const quint64 id;
    AIEngineKind kind = AIEngineKind::stable_diffusion;
    // The engine the run was handed to; every poll of the run goes to it.
    std::shared_ptr<AbsAIEngine> engine;
    Params params;
    PSConfig config;
    // The task the server gave this run; deleted when the run fails or is cancelled.
    QString taskId;
    // The cloud submission's request map and task descriptor, for the machine hand-over.
    Json machineParams = Json::object();
    Json machineBody = Json::object();
    bool finished = false;
    // A newer run began: this one is left to end unnoticed.
    bool replaced = false;
    // A poll saw the picture ready: later polls of the same run are ignored.
    bool completing = false;
    // A cloud poll saw the machine: the hand-over runs once.
    bool machineAssigned = false;
    // Ended by the user's cancel: the web request's cancelled answer is still reported.
    bool cancelled = false;

    // The engine call on its way, cancelled with the run (a poll holds one it does not hand on).
    std::shared_ptr<CancelToken> cancelToken;
    // The simulated progress, or the polls of the task on its server.
    SchedulerX taskTimer;
    // The polls of the cloud machine.
    SchedulerX machineTimer;
    // The task detail the server answered last: its figures go back with the next poll.
    std::optional<AiTaskDetail> lastDetail;

    // Whether the driver of this run still exists: after each wait a road asks before it turns to
    // the driver again.
    bool controlsAlive() const { return *m_controlsAlive; }
    // Ended, replaced by a newer run, or its driver gone: what arrives for it changes nothing.
    bool isOver() const { return finished || replaced || !controlsAlive(); }
    // The engine the run was handed to; throws when it has none.
    std::shared_ptr<AbsAIEngine> requireEngine() const;
    // Stops both timers and lets the cancel token go.
    void endTimers();
    // The engine's picture before the crop: "temp_" + the result's name in the export folder.
    QString rawPicturePath() const;

private:
    std::shared_ptr<const bool> m_controlsAlive;
};
