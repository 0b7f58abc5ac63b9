/*
 * Holds the test window's state and publishes clones of it to listeners. The init event marks the
 * state INITED before emitting, so the clone carries the mark, while refresh() posts an event that
 * emits the state unchanged.
 */
#include "toolwin/test_page_bloc.h"

namespace {

std::unique_ptr<TestPageState> initialTestPageState(const RouteSettings &route, std::shared_ptr<IWindowHandle> window)
{
    auto state = std::make_unique<TestPageState>();
    state->routeSettings = route;
    state->windowController = std::move(window);
    return state;
}

} // namespace

TestPageBloc::TestPageBloc(const RouteSettings &route, std::shared_ptr<IWindowHandle> window)
    : BaseWindowBloc<TestPageState>(initialTestPageState(route, std::move(window)))
{
    on<TestPageInitEvent>([this](const TestPageInitEvent &) {
        current().viewStat = ViewStat::INITED;
        emitClone();
    });
    on<TestPageRefreshEvent>([this](const TestPageRefreshEvent &) { emitClone(); });
}

void TestPageBloc::refresh()
{
    add(TestPageRefreshEvent{});
}
