/*
 * Drives the generation panel's state machine and checks the hint text, the slow-generation timer
 * and the Photoshop probe. Tests change state through setGenState, move a virtual clock with
 * advance(), and then look at genTip and at refreshCount, which counts the TimerRefresh events
 * that came over the shared event bus. The timer belongs to a whole generation: the first Sorting
 * state arms it, later states leave it running, and Normal disarms it. The probe tests inject a
 * sender coroutine in place of the real channel and run it to its end with runTask.
 */
#include "engine/ai_panel_manager.h"

#include "core/event_bus.h"
#include "core/global_events.h"
#include "core/lang_key.h"
#include "support/log_capture.h"
#include "support/test_support.h"
#include "support/virtual_timer_service.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <stdexcept>

using TestSupport::drainEvents;
using TestSupport::runTask;

namespace {

const QString longTimeText = QStringLiteral("lossless takes long");

class AIPanelManagerTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The clock goes in before a test makes its panel, so that the panel's timer runs on
        // virtual time.
        clock.install();
        refreshes = EventBus::instance().subscribe<TimerRefresh>([this](const TimerRefresh &) { ++refreshCount; });
    }
    // The bus is a process-wide instance and the handler captures this fixture; without the
    // cancel, a later event could call into a destroyed test.
    void TearDown() override { refreshes.cancel(); }

    static LangLookup lang()
    {
        return [](const QString &key) {
            // Any other key yields "?", so a hint looked up under the wrong key fails the
            // comparison instead of passing unnoticed.
            return key == langKeyName(LangKey::generate_long_time) ? longTimeText : QStringLiteral("?");
        };
    }
    std::unique_ptr<AIPanelManager> make(AIPanelManager::JsxSender send = {})
    {
        return std::make_unique<AIPanelManager>(EventBus::instance(), lang(), std::move(send));
    }
    // Moves the clock and delivers what the bus got meanwhile.
    void advance(qint64 ms)
    {
        clock.advance(ms);
        drainEvents();
    }

    VirtualTimerService clock;
    Subscription refreshes;
    int refreshCount = 0;
};

TEST_F(AIPanelManagerTest, startsIdleWithTheDefaultsOfANewGeneration)
{
    const auto panel = make();
    EXPECT_EQ(panel->genState, EnumAIState::Normal);
    EXPECT_EQ(panel->genProgress, 0);
    EXPECT_EQ(panel->genTip, QStringLiteral("想要更快生成速度"));
    EXPECT_EQ(panel->aiParams.operateKey, AIOperateKey::text_to_pic);
    EXPECT_TRUE(panel->imgList.isEmpty());
    EXPECT_FALSE(panel->hasSlowGenTimer());
}

TEST_F(AIPanelManagerTest, aQueuedGenerationGetsTheSlowHintOnceAfterSixtySeconds)
{
    const auto panel = make();
    panel->setGenState(EnumAIState::Uploading);
    panel->setGenState(EnumAIState::Sorting);
    advance(30'000);
    // A second queue update within the same generation does not restart the minute.
    panel->setGenState(EnumAIState::Sorting);
    advance(29'999);
    EXPECT_EQ(panel->genTip, AIPanelManager::fastHint);
    EXPECT_EQ(refreshCount, 0);
    // 30,000 + 29,999 ms leaves the timer one millisecond short of the minute; this last step
    // reaches 60,000 and fires it. Had the second Sorting restarted the minute, the hint would
    // still be the fast one here.
    advance(1);
    EXPECT_EQ(panel->genTip, QStringLiteral("生成时间过长，可取消后重新生成"));
    EXPECT_EQ(refreshCount, 1);

    // The generation moves on: the hint resets, and the fired timer still counts for this run.
    panel->setGenState(EnumAIState::Generating);
    EXPECT_EQ(panel->genTip, AIPanelManager::fastHint);
    panel->setGenState(EnumAIState::Sorting);
    // Twice the delay passes in the queue without another refresh: a timer that has fired is not
    // armed again until the generation ends.
    advance(120'000);
    EXPECT_EQ(refreshCount, 1);
    EXPECT_EQ(panel->genTip, AIPanelManager::fastHint);
}

TEST_F(AIPanelManagerTest, theEndOfAGenerationDisarmsTheTimerAndTheNextQueueArmsANewOne)
{
    const auto panel = make();
    panel->setGenState(EnumAIState::Sorting);
    advance(59'000);
    // Normal comes at 59,000 ms, one second before the timer is due. The long wait below would
    // expose a timer that was left running, and the next queue then needs its own full 60,000 ms.
    panel->setGenState(EnumAIState::Normal);
    EXPECT_FALSE(panel->hasSlowGenTimer());
    advance(120'000);
    EXPECT_EQ(refreshCount, 0);

    panel->setGenState(EnumAIState::Sorting);
    advance(60'000);
    EXPECT_EQ(refreshCount, 1);
    EXPECT_EQ(panel->genTip, AIPanelManager::slowHint);
}

TEST_F(AIPanelManagerTest, aLongGenerationThatBeganInTheQueueStillGetsTheSlowHint)
{
    const auto panel = make();
    panel->setGenState(EnumAIState::Sorting);
    advance(10'000);
    panel->setGenState(EnumAIState::Generating);
    // The minute counts from Sorting, not from Generating: 10,000 + 50,000 = 60,000 ms. Generating
    // had put the fast hint back, and the timer overwrites it.
    advance(50'000);
    EXPECT_EQ(panel->genTip, AIPanelManager::slowHint);
    EXPECT_EQ(refreshCount, 1);
}

TEST_F(AIPanelManagerTest, eachStateSetsTheHintByTheCurrentOperation)
{
    struct Case {
        const char *name;
        AIOperateKey operation;
        EnumAIState state;
        QString hint;  // the hint after the state, from the slow one
    };
    const QString slow = AIPanelManager::slowHint;
    // Starting from the slow hint tells states that set the hint from those that leave it alone.
    // Only Normal looks at the operation: non_destructive gets the translated text, repaint the
    // fast hint. Generating gives the fast hint even for non_destructive.
    const std::vector<Case> cases{
        {"idle after lossless upscaling", AIOperateKey::non_destructive, EnumAIState::Normal, longTimeText},
        {"idle after repainting", AIOperateKey::repaint, EnumAIState::Normal, AIPanelManager::fastHint},
        {"generating", AIOperateKey::non_destructive, EnumAIState::Generating, AIPanelManager::fastHint},
        {"asking Photoshop", AIOperateKey::repaint, EnumAIState::GetImage, slow},
        {"inserting", AIOperateKey::repaint, EnumAIState::PushImage, slow},
        {"uploading", AIOperateKey::repaint, EnumAIState::Uploading, slow},
        {"queued", AIOperateKey::repaint, EnumAIState::Sorting, slow},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new panel for each case, since a timer armed by one state would otherwise carry over
        // into the next check.
        const auto panel = make();
        panel->aiParams.operateKey = c.operation;
        panel->genTip = slow;
        panel->setGenState(c.state);
        EXPECT_EQ(panel->genState, c.state);
        EXPECT_EQ(panel->genTip, c.hint);
        // Only the queue arms the timer.
        EXPECT_EQ(panel->hasSlowGenTimer(), c.state == EnumAIState::Sorting);
    }
}

TEST_F(AIPanelManagerTest, stateChangesAreLoggedWithBothStates)
{
    LogCapture log;
    const auto panel = make();
    panel->setGenState(EnumAIState::Uploading);
    EXPECT_TRUE(log.contains(QStringLiteral("setGenState new： EnumAIState.Uploading   old: EnumAIState.Normal")));
}

TEST_F(AIPanelManagerTest, onlyTheEngineAndServerStatesCountAsGeneratingButEveryBusyStateRunsForToolWindows)
{
    struct Case {
        EnumAIState state;
        bool stateGenerating;
        bool busy;  // what the event service tells the tool windows
    };
    const std::vector<Case> cases{
        {EnumAIState::Normal, false, false},    {EnumAIState::GetImage, false, true},
        {EnumAIState::PushImage, false, true},  {EnumAIState::Generating, true, true},
        {EnumAIState::Uploading, true, true},   {EnumAIState::Sorting, true, true},
    };
    const auto panel = make();
    for (const Case &c : cases) {
        SCOPED_TRACE(enumAIStateText(c.state).toStdString());
        // The field is written directly, past setGenState, so both answers must be derived from
        // genState at the time of the call.
        panel->genState = c.state;
        EXPECT_EQ(panel->isStateGenerating(), c.stateGenerating);
        // Asked through the interface, the panel counts GetImage and PushImage as busy, although
        // isStateGenerating() is false for them.
        EXPECT_EQ(static_cast<const IGenerationStateSource &>(*panel).isGenerating(), c.busy);
    }
}

TEST_F(AIPanelManagerTest, theCurrentOperationIsThatOfTheParameters)
{
    const auto panel = make();
    EXPECT_EQ(panel->currentAIOperate(), QStringLiteral("text_to_pic"));
    panel->aiParams.operateKey = AIOperateKey::line_draft_coloring;
    EXPECT_EQ(panel->currentAIOperate(), QStringLiteral("line_draft_coloring"));
}

TEST_F(AIPanelManagerTest, thePhotoshopProbeAnswersWhetherThePluginAnsweredAndNeverFails)
{
    QStringList sent;
    auto answering = [&sent](bool answer) -> AIPanelManager::JsxSender {
        // The captures live in the closure, not in the coroutine's frame, so the sender has to
        // stay alive until its task has finished.
        return [&sent, answer](QString script) -> QCoro::Task<bool> {
            sent << script;
            co_return answer;
        };
    };
    AIPanelManager::JsxSender failing = [](QString) -> QCoro::Task<bool> {
        throw std::runtime_error("channel closed");
        // Never reached, but it makes the lambda a coroutine: the exception is then stored in the
        // task and surfaces when it is awaited, instead of being thrown by the call itself.
        co_return true;
    };

    LogCapture log;
    // The temporary panel lives until the end of the full expression, so it outlasts the task that
    // runTask completes.
    EXPECT_TRUE(runTask(make(answering(true))->checkPSIsStarted()));
    EXPECT_EQ(sent, QStringList{QStringLiteral("jsCode")});
    EXPECT_TRUE(log.contains(QStringLiteral("检查PS启动状态：true")));
    EXPECT_FALSE(runTask(make(answering(false))->checkPSIsStarted()));
    EXPECT_FALSE(runTask(make(failing)->checkPSIsStarted()));
    EXPECT_TRUE(log.contains(QStringLiteral("检查PS启动状态异常：channel closed")));
    // Without a sender the probe answers false rather than calling an empty function.
    EXPECT_FALSE(runTask(make()->checkPSIsStarted()));
}

} // namespace
