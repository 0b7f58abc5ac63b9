#pragma once

#include "enginewin/ai_conn_settings_bloc.h"

#include <memory>

class DialogOverlay;

// Opens the engine connection dialog over the window: an entry to add (`isNew`) or the entry to
// change or delete. The dialog is not closed by a tap outside it. Null when the window has nothing
// to show it on.
class AiConnSettingsPage {
public:
    static DialogOverlay *open(std::shared_ptr<AIEngineItemEntity> entity, bool isNew,
                               AiConnSettingsBloc::Collaborators collaborators);
};
