#pragma once

#include "core/base_window_bloc.h"
#include "toolwin/tool_page_state.h"

#include <memory>

class I18N;

struct ToolPageInitEvent {};
struct ToolPageRefreshEvent {};

// The logic of a tool window's page: the rules every tool window keeps (focus on request, redraw
// after a language change, close through the main window). `texts` is the window's language
// service, reloaded on "change_lang"; without one the page keeps its language.
class ToolPageBloc : public BaseWindowBloc<ToolPageState> {
public:
    ToolPageBloc(std::unique_ptr<ToolPageState> initial, std::shared_ptr<IMainWindowLink> mainWindow,
                 std::shared_ptr<I18N> texts);

    void refresh() override;
};
