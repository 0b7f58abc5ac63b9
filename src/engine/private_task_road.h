// PrivateTaskRoad: a generation run on the group's private task server.

#pragma once

#include "core/json.h"
#include "engine/i_run_controls.h"

#include <qcoro/qcorotask.h>

#include <memory>

// The road of the group's private task server: the task is submitted and polled until a poll
// carries its picture.
class PrivateTaskRoad {
public:
    using Run = GenerationRun;
    using UsagePoint = IRunControls::UsagePoint;

    static constexpr int pollMs = 5000;

    // `settleMs`: the pause between the poll that carries the picture and its reading.
    PrivateTaskRoad(IRunControls &controls, int settleMs);

    // Submits the task of `run` and starts its poll.
    QCoro::Task<> drive(std::shared_ptr<Run> run, Json map);

private:
    QCoro::Task<> poll(std::shared_ptr<Run> run);

    IRunControls &m_controls;
    int m_settleMs;
};
