// GenerationRun: one generation run and what it holds while it goes.

#include "engine/generation_run.h"

#include "engine/abs_ai_engine.h"
#include "net/cancel_token.h"

#include <stdexcept>

GenerationRun::GenerationRun(quint64 id, std::shared_ptr<const bool> controlsAlive)
    : id(id)
    , m_controlsAlive(std::move(controlsAlive))
{
}

GenerationRun::~GenerationRun() = default;

std::shared_ptr<AbsAIEngine> GenerationRun::requireEngine() const
{
    if (!engine)
        throw std::runtime_error("no engine");
    return engine;
}

void GenerationRun::endTimers()
{
    // Drops the run's reference without cancelling the request; whoever wants it aborted must
    // cancel the token first, as GenerationDriver::cancel() does.
    cancelToken.reset();
    taskTimer.cancel();
    machineTimer.cancel();
}

QString GenerationRun::rawPicturePath() const
{
    // The parts are joined without a separator, so outputFolder must already end with one.
    return params.outputFolder + tempPrefix + params.ai_file_name;
}
