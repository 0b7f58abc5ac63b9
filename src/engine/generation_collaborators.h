#pragma once

#include "model/lang_lookup.h"

#include <memory>

class AIEngineManager;
class AIFactory;
class AIPanelManager;
class IAITaskRemover;

// What every window that generates takes for its engine and its runs, whatever else its page
// needs: the window's generation state, its engine list and factory (the connection test at its
// start and focus), the remover of the tasks of failed or cancelled runs, and its texts.
struct GenerationCollaborators {
    std::shared_ptr<AIPanelManager> holder;
    std::shared_ptr<AIEngineManager> engines;
    std::shared_ptr<AIFactory> factory;
    // Deletes the task of a failed or cancelled run on its server.
    std::shared_ptr<IAITaskRemover> remover;
    LangLookup lang;
};
