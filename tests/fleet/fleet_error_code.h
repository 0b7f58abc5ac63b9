#pragma once

#include <QString>

#include <functional>

// The code of the FleetError that `run` throws, "no error" when it throws none.
QString fleetErrorCodeOf(const std::function<void()> &run);
