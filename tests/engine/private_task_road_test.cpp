#include "engine/private_task_road.h"

#include "picture_fixtures.h"
#include "road_fixture.h"

#include "support/test_support.h"

#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

// The private task server's road alone, against recorded controls: the submission's answer, each
// answer of the poll, and the picture the last answer carries.
class PrivateTaskRoadTest : public RoadFixture {
protected:
    PrivateTaskRoadTest()
        : RoadFixture(AIEngineKind::private_server, QStringLiteral("private"))
    {
    }
    void SetUp() override
    {
        RoadFixture::SetUp();
        fresh();
    }
    // A new road and a new run, with nothing recorded yet.
    void fresh(int settleMs = 0)
    {
        renew();
        road = std::make_unique<PrivateTaskRoad>(controls, settleMs);
    }
    void drive() { TestSupport::runTask(road->drive(run, Json::object({{"prompt", "a"}}))); }
    // The server took task 42: its poll is handed over. Nothing recorded yet.
    void submitted()
    {
        controls.submitAnswer = R::taskInfo("42");
        run->taskId = QStringLiteral("42");
        drive();
        ASSERT_EQ(controls.handed.size(), 1);
        controls.calls.clear();
    }
    static QString pictureText() { return QString::fromLatin1(PictureFixtures::pngOf({64, 48}, Qt::blue).toBase64()); }

    std::unique_ptr<PrivateTaskRoad> road;
};

// The job names the export folder as the server's output; a taken task is polled every five
// seconds, a refused one ends the run.
TEST_F(PrivateTaskRoadTest, aTakenTaskIsPolledEveryFiveSecondsAndARefusedOneEndsTheRun)
{
    ASSERT_NO_FATAL_FAILURE(submitted());
    EXPECT_EQ(controls.submitted.value(0), Json::object({{"prompt", "a"}, {"output", folder.toStdString()}}));
    EXPECT_EQ(controls.handed[0].where, "private task poll");
    EXPECT_EQ(controls.handed[0].periodMs, 5000);

    fresh();
    controls.submitAnswer = R::failed();
    drive();
    EXPECT_EQ(controls.calls, QStringList{"failAt privateRefused"});
    EXPECT_TRUE(controls.handed.isEmpty());
}

// Each poll sends back the figures of the answer before it, keeps its own, and moves the run.
TEST_F(PrivateTaskRoadTest, eachAnswerOfThePollMovesTheRunAndIsSentBackWithTheNext)
{
    const struct {
        const char *name;
        AITaskResult answer;
        QStringList calls;
        bool kept;
    } cases[] = {
        {"queued", R::privateDetail(0, {}, 300), {"queued 300 -"}, true},
        {"generating", R::privateDetail(60), {"state Generating 0.6"}, true},
        {"failed task", R::privateDetail(-1), {"failAt privateFailed"}, true},
        {"failed poll", R::failed(), {}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        ASSERT_NO_FATAL_FAILURE(submitted());
        AiTaskDetail last;
        last.total = 5;
        last.time = 11;
        run->lastDetail = last;
        engine->progress.replies = {{c.answer}};
        EXPECT_FALSE(controls.runHanded(run));
        EXPECT_EQ(controls.calls, c.calls);
        EXPECT_EQ(engine->progress.asked.value(0), Json::object({{"task_id", 42}, {"last_total", 5}, {"last_time", 11}}));
        EXPECT_EQ(run->lastDetail.has_value(), c.kept);
        if (c.kept) {
            EXPECT_EQ(run->lastDetail->progress, std::get<AiTaskDetail>(*c.answer.data).progress);
        }
    }
}

// A task id that is not a number never goes into a request: the poll throws, which the driver
// counts as a failed poll.
TEST_F(PrivateTaskRoadTest, aTaskIdThatIsNoNumberFailsThePollBeforeItIsSent)
{
    ASSERT_NO_FATAL_FAILURE(submitted());
    run->taskId = QStringLiteral("42&x=1");
    EXPECT_TRUE(controls.runHanded(run));
    EXPECT_EQ(engine->progress.calls, 0);
}

// The last answer's picture is written under its raw name and the run finished; an answer
// without a picture, or with a broken one, ends the run. The answer's text is let go.
TEST_F(PrivateTaskRoadTest, theLastAnswersPictureIsWrittenBeforeTheRunFinishes)
{
    const struct {
        const char *name;
        QString output;
        QStringList calls;
    } cases[] = {
        {"picture", pictureText(), {"finish from server"}},
        {"no picture", {}, {"failAt outputMissing"}},
        {"broken picture", QStringLiteral("iVBORw0KGgo="), {"failAt outputMissing"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        ASSERT_NO_FATAL_FAILURE(submitted());
        run->taskTimer.start([] {}, 5000);
        engine->progress.replies = {{R::privateDetail(100, c.output)}};
        EXPECT_FALSE(controls.runHanded(run));
        EXPECT_EQ(controls.calls, c.calls);
        EXPECT_TRUE(run->completing);
        EXPECT_FALSE(run->taskTimer.isRunning());
        ASSERT_TRUE(run->lastDetail);
        EXPECT_TRUE(run->lastDetail->output.isEmpty());
        if (c.calls[0] == "finish from server") {
            EXPECT_EQ(QImage(folder + "temp_ai.png").size(), QSize(64, 48));
        } else {
            EXPECT_FALSE(QFile::exists(folder + "temp_ai.png"));
        }
        // A poll still on its way finds the run completing.
        EXPECT_FALSE(controls.runHanded(run));
        EXPECT_EQ(engine->progress.calls, 1);
    }
}

// A tool window reads the picture a second after the poll that carried it; a run that ends in
// that second writes nothing.
TEST_F(PrivateTaskRoadTest, aSettlingPauseComesBeforeThePictureAndARunEndedInItWritesNothing)
{
    for (const bool endsMeanwhile : {false, true}) {
        SCOPED_TRACE(endsMeanwhile);
        fresh(1000);
        ASSERT_NO_FATAL_FAILURE(submitted());
        engine->progress.replies = {{R::privateDetail(100, pictureText())}};
        QCoro::Task<> polling = controls.handed[0].poll(run);
        TestSupport::drainEvents();
        clock.advance(999);
        TestSupport::drainEvents();
        EXPECT_FALSE(QFile::exists(folder + "temp_ai.png"));
        EXPECT_TRUE(controls.calls.isEmpty());
        if (endsMeanwhile)
            run->finished = true;
        clock.advance(1);
        TestSupport::runTask(std::move(polling));
        EXPECT_EQ(QFile::exists(folder + "temp_ai.png"), !endsMeanwhile);
        EXPECT_EQ(controls.calls, endsMeanwhile ? QStringList{} : QStringList{"finish from server"});
    }
}
