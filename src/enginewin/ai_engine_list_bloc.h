#pragma once

#include "core/base_window_bloc.h"
#include "enginewin/ai_engine_list_state.h"
#include "enginewin/engine_window_services.h"

#include <functional>
#include <memory>

// The logic of the engine list window (window 10): it shows the engine list, makes another entry
// the current engine (unless the main window is generating), tests the current engine after each
// reload, and opens the connection dialog. The window shares the list with the other windows only
// through the list file, which it reads again before each decision.
class AiEngineListBloc : public BaseWindowBloc<AiEngineListState> {
public:
    static constexpr const char *generatingText = "当前AI正在生成中，请稍后再切换引擎";
    // How long the loading layer of a switch stays at most, on the window's timer service.
    static constexpr int switchGuardMs = 5000;
    // The wait before a connection check, as each card's indicator waits after it is drawn.
    static constexpr int checkDelayMs = 10;
    static constexpr int sdAdvanceWindowId = 20;

    struct Collaborators : EngineWindowServices {
        // Shows the connection dialog for an entry (new or not) over this window.
        std::function<void(std::shared_ptr<AIEngineItemEntity> entity, bool isNew)> openDialog;
    };

    AiEngineListBloc(const RouteSettings &route, std::shared_ptr<IWindowHandle> window, Collaborators collaborators);
    ~AiEngineListBloc() override;

    void refresh() override;
    void close() override;

private:
    QCoro::Task<> init();
    QCoro::Task<> reload();
    QCoro::Task<> changeEngine(AIEngineItemEntity entity);
    void addOrModify(const std::optional<AIEngineItemEntity> &entity);
    // The connection test of the current engine; `fromUser` reports the outcome and then runs
    // `callback`. Overlapping checks each report; the latest one sets the indicator.
    QCoro::Task<> checkConnection(bool fromUser, std::function<void()> callback);
    void showEntries();

    Collaborators m_c;
    int m_checks = 0;
};
