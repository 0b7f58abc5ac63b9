#include "engine/web_service_road.h"

#include "road_fixture.h"

#include "support/test_support.h"

#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

// The web service's road alone, against recorded controls: its request, the ends of its answers,
// and an answer that comes for a run that ended meanwhile.
class WebServiceRoadTest : public RoadFixture {
protected:
    WebServiceRoadTest()
        : RoadFixture(AIEngineKind::stable_diffusion, QStringLiteral("web"))
    {
    }
    void SetUp() override
    {
        RoadFixture::SetUp();
        renew();
    }
    QCoro::Task<> drive() { return road.drive(run, Json::object({{"prompt", "a"}})); }

    WebServiceRoad road{controls};
};

TEST_F(WebServiceRoadTest, theRequestGoesWithTheRunsTokenUnderSimulatedProgressAndItsPictureFinishesTheRun)
{
    QImage picture(300, 200, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    ASSERT_TRUE(picture.save(folder + "temp_ai.png"));
    AITaskResult done;
    done.setSuccess();
    engine->submit.replies = {{done}};
    TestSupport::runTask(drive());
    EXPECT_EQ(controls.calls, (QStringList{"fake progress", "finish"}));
    EXPECT_EQ(engine->submit.calls, 1);
    ASSERT_TRUE(run->cancelToken);
    EXPECT_EQ(engine->cancelToken(), run->cancelToken);
    EXPECT_EQ(QImage(folder + "ai.png").size(), QSize(300, 200));
}

// Every failed answer sends its usage event first, then ends the run: the AI-failure notice, the
// ControlNet one, or none for a cancelled request.
TEST_F(WebServiceRoadTest, eachFailedAnswerEndsTheRunWithItsNoticeAfterItsUsageEvent)
{
    AITaskResult done;
    done.setSuccess();
    PSConfig uncuttable;
    uncuttable.size_expend = {300, 200};
    const struct {
        const char *name;
        ScriptedEngine::Reply reply;
        std::optional<PSConfig> config;
        QStringList calls;
    } cases[] = {
        {"refused", {R::failed(AIResultCode::fail, "refused")}, {},
         {"report webFailed refused", "fail 'AI failed'"}},
        {"cancelled", {R::failed(AIResultCode::cancel, "cancel")}, {}, {"report webFailed cancel", "fail ''"}},
        {"no ControlNet", {R::failed(AIResultCode::no_controlnet, "no controlnet")}, {},
         {"report webFailed no controlnet", "no controlnet dialog", "fail ''"}},
        {"no ControlNet model", {R::failed(AIResultCode::no_controlnet_model, "no controlnet model")}, {},
         {"report webFailed no controlnet model", "no controlnet dialog", "fail ''"}},
        {"threw", {{}, 0, true}, {},
         {"report webError scripted failure", "report webFailed def", "fail 'AI failed'"}},
        {"picture not cut", {done}, uncuttable, {"report webFailed ok", "fail 'AI failed'"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        renew();
        if (c.config)
            run->config = *c.config;
        engine->submit.replies = {c.reply};
        TestSupport::runTask(drive());
        EXPECT_EQ(controls.calls, QStringList{"fake progress"} + c.calls);
        EXPECT_FALSE(QFile::exists(folder + "ai.png"));
    }
}

// An answer for a run that ended while the request was on its way changes nothing; only a request
// that the user's cancel cut short is reported, as a failed one.
TEST_F(WebServiceRoadTest, anAnswerForAnEndedRunIsReportedOnlyWhenTheUsersCancelCutItShort)
{
    AITaskResult done;
    done.setSuccess();
    const struct {
        const char *name;
        ScriptedEngine::Reply reply;
        std::function<void()> end;
        QStringList calls;
    } cases[] = {
        {"cancelled by the user", {R::failed(AIResultCode::cancel, "user cancel"), 1000},
         [this] { run->finished = run->cancelled = true; }, {"report webError user cancel"}},
        {"cancelled, answered anyway", {done, 1000},
         [this] { run->finished = run->cancelled = true; }, {}},
        {"replaced by a newer run", {R::failed(AIResultCode::cancel, "cancel"), 1000},
         [this] { run->replaced = true; }, {}},
        {"driver gone", {R::failed(AIResultCode::cancel, "cancel"), 1000},
         [this] { controls.vanish(); }, {}},
        {"driver gone, the request threw", {{}, 1000, true}, [this] { controls.vanish(); }, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        *controls.alive = true;
        renew();
        engine->submit.replies = {c.reply};
        QCoro::Task<> driving = drive();
        c.end();
        clock.advance(1000);
        TestSupport::runTask(std::move(driving));
        EXPECT_EQ(controls.calls, QStringList{"fake progress"} + c.calls);
    }
}
