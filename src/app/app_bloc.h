#pragma once

#include "core/base_bloc.h"
#include "core/page_state.h"
#include "model/window_mode.h"

#include <memory>

class AppWindowManager;

// The root view's state. The view only redraws the whole shell on each emitted copy.
class AppState : public StateBase<AppState> {};

struct AppInitEvent {};
struct AppRefreshUIEvent {};
struct CloseAppEvent {};
struct FloatingEvent {};

// The logic of the main window's root: redrawing the whole window, closing the application, and
// switching the window between the generation panel and the floating ball. The title bar and the
// ball reach it through the bus (ToolBarFloatingEvent, ToolBarCloseAppEvent).
class AppBloc : public BaseBloc<AppState> {
public:
    // The wait before the window takes its new size, so that the page has drawn the empty box of
    // the switch first; and the second refresh after it, for the layout that settles late.
    static constexpr int exchangeDelayMs = 500;
    static constexpr int lateRefreshMs = 1000;
    // The ball is a fixed number of window units on every display; the panel is scaled.
    static constexpr double ballSide = 74;

    explicit AppBloc(std::shared_ptr<AppWindowManager> window);

    void refresh() override;

private:
    QCoro::Task<> exchange();
    void globalRefresh();

    std::shared_ptr<AppWindowManager> m_window;
};
