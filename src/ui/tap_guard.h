#pragma once

class QWidget;

// The window-wide guard every tap goes through: a tap that comes within 200 ms of the last
// accepted tap in the same window is dropped, so a double click cannot run an action twice or open
// two dialogs. Time comes from the TimerService, so tests move it by hand.
namespace TapGuard {

inline constexpr int intervalMs = 200;

// True when a tap on `widget` may run now; the tap then counts as the window's latest.
bool accept(QWidget *widget);

} // namespace TapGuard
