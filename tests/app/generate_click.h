#pragma once

#include "core/json_fwd.h"

#include <QtGlobal>

#include <functional>
#include <optional>

class TraceFile;

// A click on the main panel's generate button, made as a user makes it: once the panel's engine is
// connected. The panel tests its engine again whenever its window gains the focus; a second test
// begun while one still runs ends the first unconnected, and a click in between is refused with a
// toast. The user then waits for the connection and clicks again.

// Waits until the main window's panel (process `mainPid`) ended an engine test connected, after
// `after` (wall-clock ms), and began none since.
bool mainPanelConnected(const TraceFile &trace, qint64 mainPid, double after = 0, int timeoutMs = 60000);

// The toast of process `pid` after `after` that refused a click because the engine is not connected.
std::optional<Json> engineRefusal(const TraceFile &trace, qint64 pid, double after);

// Clicks generate at `point` of the main window `window` once the panel is connected, and again
// after each refusal once it is connected again (a few times: each refusal takes two focus
// changes); answers the first record of `event` after a click that `answer` accepts, nothing when
// none came within `timeoutMs` of a click that was not refused.
std::optional<Json> clickGenerate(const TraceFile &trace, qint64 mainPid, qulonglong window, const Json &point,
                                  const char *event, const std::function<bool(const Json &)> &answer, int timeoutMs);
