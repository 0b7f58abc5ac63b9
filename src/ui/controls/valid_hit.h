#pragma once

#include <QtGlobal>

#include <functional>
#include <optional>

// The window's guard against double taps: a tap accepted on any tappable control blocks taps on
// every control of the window for the next 200 ms (a tool window's close icon is not held). Each window is a process, so the guard is one
// value per process. Time comes from the window's TimerService.
class ValidHit {
public:
    static constexpr qint64 guardMs = 200;

    // Runs `action` unless a tap was accepted less than guardMs before; answers whether the tap was
    // accepted. A failing action is logged and goes no further; it still starts the guard.
    static bool run(const std::function<void()> &action);
    // Runs `action` as an accepted tap does, past the guard and without starting it: a failing
    // action is logged and goes no further.
    static void runUnguarded(const std::function<void()> &action);

    static void resetForTests();

private:
    static std::optional<qint64> &earliestNextTap();
};
