#pragma once

#include "core/page_state.h"

// The main window frame's state. The pages themselves live in the view, which builds them once the
// state is INITED and keeps them alive across page switches.
class MainState : public StateBase<MainState> {
public:
    static constexpr int generationPage = 0;
    static constexpr int settingsPage = 1;

    int pageIdx = generationPage;
    // Tool windows may be open: the content under the title bar must not be used.
    bool enableMask = false;
    // The engine list has a current engine; false shows the no-engine screen.
    bool hasConnCfg = false;
};
