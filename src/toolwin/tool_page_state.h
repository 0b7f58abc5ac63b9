#pragma once

#include "core/base_window_bloc.h"
#include "core/page_state.h"

#include <QString>

// The state of a tool window's page: which kind it is, with the window's route.
class ToolPageState : public StateBase<ToolPageState, BaseWindowState> {
public:
    QString kindName;
    int windowId = 0;
};
