#include "toolwin/tool_page_bloc.h"

ToolPageBloc::ToolPageBloc(std::unique_ptr<ToolPageState> initial, std::shared_ptr<IMainWindowLink> mainWindow)
    : BaseWindowBloc<ToolPageState>(std::move(initial))
{
    const int windowId = state().windowId;
    enableToolWindowRules(windowId, std::move(mainWindow), {});
    on<ToolPageInitEvent>([this](const ToolPageInitEvent &) {
        current().viewStat = ViewStat::INITED;
        emitClone();
    });
    on<ToolPageRefreshEvent>([this](const ToolPageRefreshEvent &) { emitClone(); });
}

void ToolPageBloc::refresh()
{
    add(ToolPageRefreshEvent{});
}
