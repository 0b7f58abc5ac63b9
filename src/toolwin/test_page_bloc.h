#pragma once

#include "core/base_window_bloc.h"
#include "core/page_state.h"

// The state of the developer test window: the base tool-window state, nothing more.
class TestPageState : public StateBase<TestPageState, BaseWindowState> {};

struct TestPageInitEvent {};
struct TestPageRefreshEvent {};

// The logic of the developer test window. It keeps only the base rules (hot keys, redraw after a
// resize): nothing opens this window in release builds.
class TestPageBloc : public BaseWindowBloc<TestPageState> {
public:
    // `window` is the test window's own handle, kept in every state.
    TestPageBloc(const RouteSettings &route, std::shared_ptr<IWindowHandle> window);

    void refresh() override;
};
