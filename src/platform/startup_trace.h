#pragma once

#include "core/json.h"

#include <QString>

class QWidget;

// A diagnostic record of a window process's start, for the start-up probe and the multi-process
// tests: when PIXVANE_TRACE_FILE names a file, each record is appended to it as one JSON line
// {"event", "pid", "ms" (wall clock, milliseconds), ...}. Without the variable nothing is written.
class StartupTrace {
public:
    static bool enabled();
    // The wall clock in milliseconds, as the records carry it.
    static double nowMs();
    static void record(const char *event, Json fields = Json::object());

    // Where a control's centre lies in its top-level window, as [x, y], for a test that clicks it;
    // null for a control that is missing or not shown.
    static Json centreOf(const QWidget *widget);

    // Records "firstFrame" with `fields` once, right after `window` was first painted.
    static void watchFirstFrame(QWidget *window, Json fields = Json::object());
};
