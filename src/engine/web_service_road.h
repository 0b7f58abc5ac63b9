// WebServiceRoad: a generation run against a Stable Diffusion web service the user runs.

#pragma once

#include "core/json.h"
#include "engine/i_run_controls.h"

#include <qcoro/qcorotask.h>

#include <memory>

// The road of a Stable Diffusion web service the user runs: one long request that answers with
// the picture, with simulated progress until it does.
class WebServiceRoad {
public:
    using Run = GenerationRun;
    using UsagePoint = IRunControls::UsagePoint;

    explicit WebServiceRoad(IRunControls &controls);

    // Sends the request of `run` and ends the run with the service's answer.
    QCoro::Task<> drive(std::shared_ptr<Run> run, Json map);

private:
    IRunControls &m_controls;
};
