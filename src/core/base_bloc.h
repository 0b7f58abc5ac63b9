#pragma once

#include "core/bloc.h"
#include "core/global_events.h"

// The page logic base of the program: every page redraws after its window was resized.
template<typename State>
class BaseBloc : public Bloc<State> {
public:
    explicit BaseBloc(std::unique_ptr<State> initial)
        : Bloc<State>(std::move(initial))
    {
        this->template registerEvent<WindowResizedEvent>([this](const WindowResizedEvent &) {
            refresh();
        });
    }

    // Adds the page's refresh event, whose handler emits a clone of the state.
    virtual void refresh() = 0;
};
