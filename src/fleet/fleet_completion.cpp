/*
 * Settles a result once, by value or by error, and resumes the coroutines waiting on its signal;
 * the first outcome wins and later ones are ignored.
 */
#include "fleet/fleet_completion.h"

#include <qcoro/qcorosignal.h>

std::shared_ptr<FleetCompletion> FleetCompletion::create()
{
    return std::make_shared<FleetCompletion>();
}

void FleetCompletion::resolve(Json value)
{
    if (m_settled)
        return;
    m_settled = true;
    m_value = std::move(value);
    emit settled();
}

void FleetCompletion::fail(const FleetError &error)
{
    if (m_settled)
        return;
    m_settled = true;
    m_error = error;
    emit settled();
}

QCoro::Task<Json> FleetCompletion::wait(std::shared_ptr<FleetCompletion> completion)
{
    // Once settled, the signal has already fired and will not come again, so waiting for it would
    // hang.
    if (!completion->m_settled)
        co_await qCoro(completion.get(), &FleetCompletion::settled);
    if (completion->m_error)
        throw *completion->m_error;
    co_return completion->m_value;
}

#include "moc_fleet_completion.cpp"
