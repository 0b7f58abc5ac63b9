#pragma once

#include "engine/ai_engine_item_entity.h"
#include "engine/ai_result.h"
#include "model/ai_conn_state.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class AbsAIEngine;
class AIEngineManager;
class AIFactory;
class CancelToken;

// The engine test every window that generates runs at its start and on each focus: it takes the
// current engine-list entry, makes its engine and tests the connection. A newer test cancels the
// one before it, which then only shows "connecting": the newer one decides.
class EngineConnectionTest {
public:
    // The fields of the page's state that the test fills. Asked anew after every wait, since the
    // page hands its views a new state on each redraw; none once the page is gone.
    struct Fields {
        std::optional<AIEngineItemEntity> &curEngineCfg;
        std::shared_ptr<AbsAIEngine> &aiEngine;
        AIConnState &connState;
        std::shared_ptr<CancelToken> &connCancelToken;
    };
    using FieldsOf = std::function<std::optional<Fields>()>;

    enum class Outcome {
        // The page went, or the test itself failed (logged): nothing to redraw.
        none,
        noEngine,
        connected,
        // A newer test replaced this one.
        replaced,
        failed,
    };
    struct Verdict {
        Outcome outcome = Outcome::none;
        // The failed test's code.
        AIResultCode code = AIResultCode::suc;
    };

    // `taken` hears the entry as soon as it is read (none: the list has no current entry).
    static QCoro::Task<Verdict> run(std::shared_ptr<AIEngineManager> engines, std::shared_ptr<AIFactory> factory,
                                    FieldsOf fields,
                                    std::function<void(const std::optional<AIEngineItemEntity> &)> taken = {});
};
