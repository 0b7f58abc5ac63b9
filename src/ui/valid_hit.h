#pragma once

#include <functional>

// The window's tap guard. A tap accepted on any control blocks taps on every control of the window
// for the next 200 ms, so a double click cannot start an action twice. A window is a process, so
// the guard is one value per process; time comes from the TimerService.
namespace ValidHit {

inline constexpr int guardMs = 200;

// Runs `action` unless a tap was accepted less than guardMs ago. Answers whether the tap was
// accepted. The guard starts also when there is no action or the action throws.
bool run(const std::function<void()> &action);

// Forgets the last accepted tap (tests).
void reset();

} // namespace ValidHit
