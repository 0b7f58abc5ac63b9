#pragma once

#include "core/json.h"

#include <QString>

// A diagnostic record of a window process's start, for the start-up probe and the multi-process
// tests: when PIXVANE_TRACE_FILE names a file, each record is appended to it as one JSON line
// {"event", "pid", "ms" (wall clock, milliseconds), ...}. Without the variable nothing is written.
// What a record says of widgets comes from WidgetTrace.
class StartupTrace {
public:
    static bool enabled();
    // The wall clock in milliseconds, as the records carry it.
    static double nowMs();
    static void record(const char *event, Json fields = Json::object());
};
