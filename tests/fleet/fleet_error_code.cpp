/*
 * Runs the callable and catches FleetError alone; other exceptions reach the caller.
 */
#include "fleet_error_code.h"

#include "fleet/fleet_error.h"

QString fleetErrorCodeOf(const std::function<void()> &run)
{
    try {
        run();
    } catch (const FleetError &error) {
        return error.code();
    }
    return QStringLiteral("no error");
}
