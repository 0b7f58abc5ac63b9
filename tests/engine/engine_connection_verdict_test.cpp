#include "engine/engine_connection_test.h"

#include <gtest/gtest.h>

// Which tests end the generation a window runs: a failure of the run's own engine, every failure
// in a tool window, only a plain one in the main panel.
TEST(EngineConnectionVerdictTest, aFailureOfTheRunsOwnEngineEndsItByTheWindowsRule)
{
    // Named here, not at file scope: the engine tests' other files name their own Outcome.
    using Outcome = EngineConnectionTest::Outcome;
    using RunEnding = EngineConnectionTest::RunEnding;
    const struct {
        const char *name;
        Outcome outcome;
        AIResultCode code;
        bool runsOnAnotherEngine;
        bool endsInToolWindow;
        bool endsInPanel;
    } cases[] = {
        {"plain failure", Outcome::failed, AIResultCode::fail, false, true, true},
        {"no ControlNet", Outcome::failed, AIResultCode::no_controlnet, false, true, false},
        {"no ControlNet model", Outcome::failed, AIResultCode::no_controlnet_model, false, true, false},
        {"upload failure", Outcome::failed, AIResultCode::upload_fail, false, true, false},
        {"another engine's run", Outcome::failed, AIResultCode::fail, true, false, false},
        {"connected", Outcome::connected, AIResultCode::suc, false, false, false},
        {"replaced", Outcome::replaced, AIResultCode::cancel, false, false, false},
        {"no engine", Outcome::noEngine, AIResultCode::suc, false, false, false},
        {"page gone", Outcome::none, AIResultCode::suc, false, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EngineConnectionTest::Verdict verdict;
        verdict.outcome = c.outcome;
        verdict.code = c.code;
        EXPECT_EQ(EngineConnectionTest::endsRun(verdict, RunEnding::anyFailure, c.runsOnAnotherEngine),
                  c.endsInToolWindow);
        EXPECT_EQ(EngineConnectionTest::endsRun(verdict, RunEnding::plainFailure, c.runsOnAnotherEngine),
                  c.endsInPanel);
    }
}
