#pragma once

#include "photoshop/i_prompt_history_sink.h"

class PromptManager;

// The prompts of tool windows, added to the main window's prompt history store. The store is the
// window's own (PromptManager::instance()) and outlives this adapter.
class PromptManagerHistory : public IPromptHistorySink {
public:
    explicit PromptManagerHistory(PromptManager &history);

    QCoro::Task<> addHistory(Json item) override;

private:
    PromptManager &m_history;
};
