// CloudMachineRoad: a generation run through the vendor's cloud and the machine it hands the task to.

#pragma once

#include "core/json.h"
#include "engine/i_run_controls.h"

#include <qcoro/qcorotask.h>

#include <memory>

class IAIMachine;

// The road of the vendor's cloud: the task is submitted to the backend, polled there until a
// generation machine takes it, handed over to that machine and polled there until its picture is
// ready to download.
class CloudMachineRoad {
public:
    using Run = GenerationRun;
    using UsagePoint = IRunControls::UsagePoint;

    static constexpr int taskPollMs = 3000;
    static constexpr int machinePollMs = 3000;

    // `idleSteps`: a machine poll without progress yet moves the bar by a simulated step; else
    // it shows 0.
    CloudMachineRoad(IRunControls &controls, bool idleSteps);

    // Submits the task of `run` and starts its polls.
    QCoro::Task<> drive(std::shared_ptr<Run> run, Json map);

private:
    // The machines of the run's engine; a run on an engine without any throws, which fails its
    // poll.
    static std::shared_ptr<IAIMachine> machineOf(const std::shared_ptr<Run> &run);
    QCoro::Task<> taskPoll(std::shared_ptr<Run> run);
    QCoro::Task<> handOverToMachine(std::shared_ptr<Run> run);
    QCoro::Task<> machinePoll(std::shared_ptr<Run> run);

    IRunControls &m_controls;
    bool m_idleSteps;
};
