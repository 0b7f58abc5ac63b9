#pragma once

#include <QtGlobal>

#include <functional>
#include <optional>

// The window's guard against double taps: a tap accepted on any tappable control blocks taps on
// every control of the window for the next 200 ms. Each window is a process, so the guard is one
// value per process. Time comes from the window's TimerService.
class ValidHit {
public:
    static constexpr qint64 guardMs = 200;

    // Runs `action` unless a tap was accepted less than guardMs before; answers whether the tap was
    // accepted. A failing action is logged and goes no further; it still starts the guard.
    static bool run(const std::function<void()> &action);

    static void resetForTests();

private:
    static std::optional<qint64> &earliestNextTap();
};
