#pragma once

#include "core/base_window_bloc.h"
#include "core/page_state.h"
#include "hotkey/hotkey_list_entity.h"
#include "ui/lists/super_list_controller.h"

#include <QList>

#include <memory>

using HotkeyListController = SuperListController<HotkeyItemEntity>;

// The hot key settings window's state: the copy of the user's set that the window edits, the row
// being edited and the one under the pointer, and the rows in conflict after the last recorded
// combination.
class HotkeySettingState : public StateBase<HotkeySettingState, BaseWindowState> {
public:
    // Whether the window is frameless with resize edges of its own.
    bool dragResize = false;
    HotkeyListEntity hotkeyData;
    // The row list's controller, shared by every copy of the state.
    std::shared_ptr<HotkeyListController> listController;
    int selectedIndex = -1;
    int hoverIndex = -1;
    // The edited row and the rows holding its refused combination; empty without a conflict.
    QList<int> conflictIndexes;
    // The edited row took a combination since its editing began: the hint asking for one is done.
    bool recorded = false;
    // Rows whose system-wide combination another program holds: it acts nowhere until that
    // program lets it go.
    QList<int> takenIndexes;
    // Whether the copy differs from what was loaded: only then is Save offered.
    bool changed = false;
};
