#pragma once

// The events of the main window frame's logic object.
struct MainInitEvent {};

struct ChangePageEvent {
    int index = 0;
};

struct RefreshMainEvent {};

// The main window's own "add an engine" (from the no-engine screen).
struct MainAddOrModifyEngineEvent {};

struct ClickMaskEvent {};
