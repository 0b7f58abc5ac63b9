#pragma once

#include "core/bloc.h"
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
class GenerationDriver;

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

    // The fields of a page's state (`state` gives the page's current one), none once `alive` says
    // the page is gone.
    template<typename State>
    static FieldsOf fieldsOf(BlocBase::Lifeline alive, std::function<State &()> state)
    {
        return [alive, state]() -> std::optional<Fields> {
            if (!alive)
                return std::nullopt;
            State &now = state();
            return Fields{now.curEngineCfg, now.aiEngine, now.connState, now.connCancelToken};
        };
    }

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
        // The entry the test took; none when the list has no current entry.
        std::optional<AIEngineItemEntity> entry;
        // The test ends the generation the window runs (onFocus only).
        bool endsRun = false;
    };

    // Which failed tests end the generation a window runs.
    enum class RunEnding {
        // Every failure (the AI tool windows).
        anyFailure,
        // Only a plain failure, AIResultCode::fail (the main panel): a test that failed for
        // another reason leaves the run alone.
        plainFailure,
    };

    // `taken` hears the entry as soon as it is read (none: the list has no current entry).
    static QCoro::Task<Verdict> run(std::shared_ptr<AIEngineManager> engines, std::shared_ptr<AIFactory> factory,
                                    FieldsOf fields,
                                    std::function<void(const std::optional<AIEngineItemEntity> &)> taken = {});

    // The test a window runs at its start and on each focus: `run`, and whether its verdict ends
    // the generation running in `driver` (see endsRun). The driver is the page's: it is only
    // touched while `fields` says the page lives.
    static QCoro::Task<Verdict> onFocus(std::shared_ptr<AIEngineManager> engines, std::shared_ptr<AIFactory> factory,
                                        FieldsOf fields, const GenerationDriver &driver, RunEnding rule,
                                        std::function<void(const std::optional<AIEngineItemEntity> &)> taken = {});

    // Whether a verdict ends the running generation: a failure `rule` counts, of the engine the
    // run was handed to. A newly picked engine that cannot be reached has no say over a task on
    // another engine's server (`runsOnAnotherEngine`: the run was handed to another engine than
    // the tested entry's).
    static bool endsRun(const Verdict &verdict, RunEnding rule, bool runsOnAnotherEngine);
};
