/*
 * Tracks the state of a window's generation and chooses the hint that goes with it. Sorting arms a
 * one-shot timer, which replaces the hint with the slow one and posts TimerRefresh; returning to
 * Normal drops the timer, so the next run can arm it again. The plug-in probe is separate and
 * touches none of this state.
 */
#include "engine/ai_panel_manager.h"

#include "core/event_bus.h"
#include "core/global_events.h"
#include "core/lang_key.h"
#include "core/log_x.h"
#include "core/timer_service.h"

#include <exception>
#include <stdexcept>

const QString AIPanelManager::fastHint = QStringLiteral("想要更快生成速度");
const QString AIPanelManager::slowHint = QStringLiteral("生成时间过长，可取消后重新生成");

AIPanelManager::AIPanelManager(EventBus &bus, LangLookup lang, JsxSender sendJsx)
    : m_bus(bus)
    , m_lang(std::move(lang))
    , m_sendJsx(std::move(sendJsx))
{
}

// Defined here because the header only forward-declares TimerHandle, and unique_ptr needs the
// complete type to delete it.
AIPanelManager::~AIPanelManager() = default;

void AIPanelManager::setGenState(EnumAIState state)
{
    LogX::d(QStringLiteral("setGenState new： ") + enumAIStateText(state) + QStringLiteral("   old: ")
            + enumAIStateText(genState));
    switch (state) {
    case EnumAIState::Sorting:
        startServerTimer();
        break;
    case EnumAIState::Normal:
        cancelTimer();
        // Lossless upscaling is slow by nature: its hint asks for patience rather than speed.
        if (aiParams.operateKey == AIOperateKey::non_destructive && m_lang)
            genTip = m_lang(langKeyName(LangKey::generate_long_time));
        else
            genTip = fastHint;
        break;
    case EnumAIState::Generating:
        // The timer is left alone: one armed while Sorting keeps counting and can still bring the
        // slow hint. If it has already fired, this puts the fast hint back for the rest of the
        // run.
        genTip = fastHint;
        break;
    case EnumAIState::GetImage:
    case EnumAIState::PushImage:
    case EnumAIState::Uploading:
        break;
    }
    // Assigned last, since the log line above still needs the old state.
    genState = state;
}

void AIPanelManager::startServerTimer()
{
    if (m_slowGenTimer)
        return;
    // A fired timer stays held until the generation ends, so the slow hint comes once per run.
    m_slowGenTimer = TimerService::instance().start(slowGenerationMs, false, [this] {
        genTip = slowHint;
        m_bus.post(TimerRefresh{});
    });
}

void AIPanelManager::cancelTimer()
{
    m_slowGenTimer.reset();
}

bool AIPanelManager::isStateGenerating() const
{
    return genState == EnumAIState::Generating || genState == EnumAIState::Sorting
        || genState == EnumAIState::Uploading;
}

QCoro::Task<bool> AIPanelManager::checkPSIsStarted()
{
    // A copy: the coroutine must not reach into the object after the wait.
    const JsxSender send = m_sendJsx;
    // The wait is inside the try block, so an exception from the sender also ends as false.
    try {
        if (!send)
            throw std::runtime_error("no link to the plug-in");
        const bool started = co_await send(QStringLiteral("jsCode"));
        LogX::d(QStringLiteral("检查PS启动状态：") + QLatin1String(started ? "true" : "false"));
        co_return started;
    } catch (const std::exception &error) {
        LogX::d(QStringLiteral("检查PS启动状态异常：") + QString::fromUtf8(error.what()));
    }
    co_return false;
}

// Wider than isStateGenerating: GetImage and PushImage count here too.
bool AIPanelManager::isGenerating() const
{
    return genState != EnumAIState::Normal;
}

QString AIPanelManager::currentAIOperate() const
{
    return AIOperateKeyExtension::name(aiParams.operateKey);
}
