#pragma once

#include "core/base_window_bloc.h"
#include "toolwin/tool_page_state.h"

struct ToolPageInitEvent {};
struct ToolPageRefreshEvent {};

// The logic of a tool window's page: the rules every tool window keeps (focus on request, redraw
// after a language change, close through the main window).
class ToolPageBloc : public BaseWindowBloc<ToolPageState> {
public:
    ToolPageBloc(std::unique_ptr<ToolPageState> initial, std::shared_ptr<IMainWindowLink> mainWindow);

    void refresh() override;
};
