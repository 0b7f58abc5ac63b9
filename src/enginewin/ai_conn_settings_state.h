#pragma once

#include "core/page_state.h"
#include "engine/abs_ai_engine.h"
#include "engine/ai_engine_item_entity.h"

#include <memory>

// The connection dialog's state. The entry and its engine are shared by every copy: the dialog
// edits the caller's entry in place.
class AiConnSettingsState : public StateBase<AiConnSettingsState> {
public:
    std::shared_ptr<AIEngineItemEntity> entity;
    std::shared_ptr<AbsAIEngine> aiEngine;
    // What the inputs show at the start: the entry's host and display name.
    QString hostText;
    QString nicknameText;
    // Set once the start has filled the two texts above.
    bool inputsReady = false;
    bool isConnecting = false;
    bool isNew = false;

    // The host as the inputs hold it, trimmed; empty for an entry without a connection.
    QString trimmedHost() const;
};

struct AiConnSettingsInitEvent {};
struct AiConnSettingsRefreshEvent {};
struct AiConnectEvent {
    bool isNew = false;
};
struct ConnectDelEvent {};
