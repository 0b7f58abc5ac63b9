// PrivateTaskRoad: a generation run on the group's private task server.

#pragma once

#include "core/json.h"
#include "engine/generation_driver.h"

#include <qcoro/qcorotask.h>

#include <memory>

// The road of the group's private task server: the task is submitted and polled until a poll
// carries its picture.
class PrivateTaskRoad {
public:
    using Run = GenerationDriver::Run;
    using UsagePoint = GenerationDriver::UsagePoint;

    explicit PrivateTaskRoad(GenerationDriver &driver);

    // Submits the task of `run` and starts its poll.
    QCoro::Task<> drive(std::shared_ptr<Run> run, Json map);

private:
    QCoro::Task<> poll(std::shared_ptr<Run> run);

    GenerationDriver &m_driver;
    GenerationDriver::Collaborators &m_c;
};
