/*
 * Puts a virtual clock under each test and, when asked, prepares a new engine and run over an
 * emptied folder.
 */
#include "road_fixture.h"

#include "support/test_support.h"

#include <QDir>

RoadFixture::RoadFixture(AIEngineKind kind, const QString &folderName)
    : kind(kind)
    , folder(TestSupport::dataDir() + "/roads/" + folderName + "/")
{
}

void RoadFixture::SetUp()
{
    clock.install();
}

void RoadFixture::TearDown()
{
    if (run)
        run->endTimers();
}

void RoadFixture::renew()
{
    // The first call in a test finds no earlier run. A later one must end the old timers before
    // the folder and the records are cleared.
    if (run)
        run->endTimers();
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    controls.calls.clear();
    controls.handed.clear();
    controls.submitted.clear();
    engine = std::make_shared<ScriptedEngine>(kind, AIEngineContext{});
    run = controls.newRun(engine, folder);
}

AITaskResult RoadFixture::asFailed(AITaskResult result)
{
    result.code = AIResultCode::fail;
    return result;
}
