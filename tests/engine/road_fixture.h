#pragma once

#include "fake_run_controls.h"
#include "scripted_engine.h"

#include "support/virtual_timer_service.h"

#include <QString>

#include <gtest/gtest.h>

#include <memory>

// What the tests of one road share: the virtual clock, recorded controls, and a run on a scripted
// engine of the road's kind whose pictures go to a folder of their own.
class RoadFixture : public testing::Test {
protected:
    using R = ScriptedEngine;

    RoadFixture(AIEngineKind kind, const QString &folderName);

    void SetUp() override;
    void TearDown() override;
    // A new run on a new engine in the emptied folder, with nothing recorded yet. The run it
    // replaces stops its timers, as a driver's does: they hold it, and call into its road.
    void renew();
    // A copy of `result` that reads as failed.
    static AITaskResult asFailed(AITaskResult result);

    VirtualTimerService clock;
    FakeRunControls controls;
    const AIEngineKind kind;
    const QString folder;
    std::shared_ptr<ScriptedEngine> engine;
    std::shared_ptr<GenerationRun> run;
};
