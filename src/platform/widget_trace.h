#pragma once

#include "core/json.h"

class QWidget;

// The start-up trace's records about widgets, apart from StartupTrace so the modules without
// widgets can write records.
class WidgetTrace {
public:
    // Where a control's centre lies in its top-level window, as [x, y], for a test that clicks it;
    // null for a control that is missing or not shown.
    static Json centreOf(const QWidget *widget);

    // Records "firstFrame" with `fields` once, right after `window` was first painted.
    static void watchFirstFrame(QWidget *window, Json fields = Json::object());
};
