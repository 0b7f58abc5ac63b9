#pragma once

#include "core/base_window_bloc.h"
#include "core/page_state.h"
#include "engine/ai_engine_item_entity.h"
#include "model/ai_conn_state.h"

#include <QList>

#include <memory>
#include <optional>

class TimerHandle;

// The engine list window's state: the entries as the window's engine list holds them, and how the
// current engine answered its last connection test.
class AiEngineListState : public StateBase<AiEngineListState, BaseWindowState> {
public:
    QList<AIEngineItemEntity> entries;
    // The current entry's connection; the other cards show none.
    AIConnState connState = AIConnState::connecting;
    bool dragResizeEnabled = false;
    // The 5 s guard of a running engine switch, shared by every copy of the state.
    std::shared_ptr<TimerHandle> loadingTimer;
};

struct AiEngineListInitEvent {};
struct AiEngineListRefreshEvent {};
struct AddOrModifyEngineEvent {
    // None: a new entry.
    std::optional<AIEngineItemEntity> entity;
};
struct ChangeEngineEvent {
    AIEngineItemEntity entity;
};
