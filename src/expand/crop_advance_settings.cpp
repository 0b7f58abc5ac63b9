// The expand window's advanced settings: the dialog's edits of the engine's "expand_pic" entry.
#include "expand/crop_advance_settings.h"

#include "core/json.h"
#include "core/log_x.h"
#include "core/text_controller.h"
#include "engine/abs_ai_engine.h"
#include "engine/stable_diffusion_const.h"
#include "engine/stable_diffusion_global_cfg.h"
#include "expand/crop_image_bloc.h"
#include "ui/uix.h"
#include "winkit/advanced_input_type.h"
#include "winkit/advanced_model_switch.h"
#include "winkit/i_engine_window_link.h"
#include "winkit/sd_advance_events.h"
#include "winkit/typed_number_rule.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

TextController *controllerOf(const CropImageState &state, AdvancedInputType type)
{
    switch (type) {
    case AdvancedInputType::sampling_step:
        return state.samplingStepEditCtrl.get();
    case AdvancedInputType::text_strength:
        return state.textStrengthEditCtrl.get();
    case AdvancedInputType::pic_diff:
        return state.picDiffEditCtrl.get();
    }
    return nullptr;
}

bool isWholeRow(AdvancedInputType type)
{
    return type == AdvancedInputType::sampling_step || type == AdvancedInputType::text_strength;
}

} // namespace

CropAdvanceSettings::CropAdvanceSettings(CropImageBloc &window, Collaborators collaborators)
    : m_window(window)
    , m_c(std::move(collaborators))
{
}

StableDiffusionAdvanceCfg *CropAdvanceSettings::entryOf(const std::shared_ptr<StableDiffusionGlobalCfg> &cfg)
{
    if (!cfg)
        return nullptr;
    if (StableDiffusionAdvanceCfg *found = cfg->advanced(AIOperateKey::expand_pic))
        return found;
    const std::string name = AIOperateKeyExtension::name(AIOperateKey::expand_pic).toStdString();
    const AdvanceCfgMap defaults = StableDiffusionGlobalCfg::defAdvanceds();
    const auto fallback = defaults.find(name);
    cfg->advanceds[name] = fallback != defaults.end() ? fallback->second : StableDiffusionAdvanceCfg::defCfg();
    return &cfg->advanceds[name];
}

QString CropAdvanceSettings::firstModelName(const StableDiffusionGlobalCfg &cfg)
{
    if (cfg.stableDiffusion.modelList.isEmpty() || cfg.stableDiffusion.modelList.first().model_name.isEmpty())
        return QStringLiteral("NULL");
    return cfg.stableDiffusion.modelList.first().model_name;
}

void CropAdvanceSettings::tellMainWindow()
{
    if (m_c.link)
        m_c.link->callWindow(CropImageBloc::mainWindowId, QStringLiteral("advanced_changed"), Json());
}

QCoro::Task<> CropAdvanceSettings::setModel(QString model)
{
    const BlocBase::Lifeline alive = m_window.lifeline();
    CropImageBloc *window = &m_window;
    const std::shared_ptr<AbsAIEngine> engine = m_window.cropState().aiEngine;
    const std::shared_ptr<StableDiffusionGlobalCfg> shown = m_window.cropState().globalCfg;
    // A focus tests the engine with a new engine object, whose configuration was read afresh and
    // is the one the engine loads the model from: the switch runs on that object's entry, first
    // made what the window shows, and the window's entry takes its outcome.
    const std::shared_ptr<StableDiffusionGlobalCfg> own = engine ? engine->getConfig() : nullptr;
    const bool apart = own && shown && own != shown;
    if (apart)
        *entryOf(own) = *entryOf(shown);
    AdvancedModelSwitch::Parts parts;
    parts.engine = engine;
    parts.cfg = apart ? own : shown;
    parts.operation = AIOperateKey::expand_pic;
    parts.link = m_c.link;
    parts.uix = m_c.uix;
    parts.loading = m_c.loading;
    parts.announce = true;
    auto switching = AdvancedModelSwitch::run(std::move(parts), std::move(model));
    const bool ran = co_await switching;
    if (apart)
        entryOf(shown)->model = entryOf(own)->model;
    if (ran && alive)
        window->refresh();
}

void CropAdvanceSettings::setSampling(const QString &sampler)
{
    StableDiffusionAdvanceCfg *settings = entryOf(m_window.cropState().globalCfg);
    if (!settings || settings->sampling == sampler)
        return;
    settings->sampling = sampler;
    tellMainWindow();
    m_window.refresh();
}

void CropAdvanceSettings::storeWhole(StableDiffusionAdvanceCfg &settings, AdvancedInputType type, double value)
{
    value = std::trunc(value);
    AdvancedInputTypes::store(settings, type, value);
    // Shows what was stored: leading zeros go, and a cleared box shows the lower bound.
    controllerOf(m_window.cropState(), type)->setText(QString::number(qint64(value)));
}

void CropAdvanceSettings::sliderChange(const SliderEvent &event)
{
    StableDiffusionAdvanceCfg *settings = entryOf(m_window.cropState().globalCfg);
    if (settings && isWholeRow(event.type)) {
        storeWhole(*settings, event.type, event.value);
    }
    m_window.refresh();
    tellMainWindow();
}

void CropAdvanceSettings::inputChange(const InputChangedEvent &event)
{
    // Both rows hold whole numbers; a cleared box counts as 0, so it is told the range and shows
    // the lower bound. The range is told even when there are no settings to store into.
    const std::optional<TypedNumberRule::Reading> typed = TypedNumberRule(event.min, event.max, 1.0, 0.0).read(event.text);
    if (!typed)
        return;
    if (!typed->toast.isEmpty())
        m_c.uix->showToast(typed->toast);
    StableDiffusionAdvanceCfg *settings = entryOf(m_window.cropState().globalCfg);
    if (!settings || !isWholeRow(event.type))
        return;
    storeWhole(*settings, event.type, typed->value);
    m_window.refresh();
    tellMainWindow();
}

void CropAdvanceSettings::upDownChange(const UpDownButtonEvent &event)
{
    StableDiffusionAdvanceCfg *settings = entryOf(m_window.cropState().globalCfg);
    if (!settings || !isWholeRow(event.type))
        return;
    const double cur = AdvancedInputTypes::value(*settings, event.type).value_or(AdvancedInputTypes::fallback(event.type));
    if (event.isUp ? cur >= event.max : cur <= event.min)
        return;
    const double next = std::clamp(std::trunc(event.isUp ? cur + event.step : cur - event.step), event.min, event.max);
    storeWhole(*settings, event.type, next);
    m_window.refresh();
    tellMainWindow();
}

void CropAdvanceSettings::seedTextChanged(const QString &text)
{
    StableDiffusionAdvanceCfg *settings = entryOf(m_window.cropState().globalCfg);
    const std::optional<qint64> seed = AdvancedInputTypes::seedOf(text);
    if (settings && seed)
        settings->random_seed = *seed;
    m_window.refresh();
}

void CropAdvanceSettings::seedEditingFinished()
{
    tellMainWindow();
}

void CropAdvanceSettings::resetSeed()
{
    if (StableDiffusionAdvanceCfg *settings = entryOf(m_window.cropState().globalCfg))
        settings->random_seed = StableDiffusionConst::randomSeed;
    m_window.cropState().randomSeedCtrl->setText(QString::number(StableDiffusionConst::randomSeed));
    m_window.refresh();
}

QCoro::Task<> CropAdvanceSettings::save()
{
    const std::shared_ptr<AbsAIEngine> engine = m_window.cropState().aiEngine;
    const std::shared_ptr<StableDiffusionGlobalCfg> cfg = m_window.cropState().globalCfg;
    if (!engine || !cfg)
        co_return;
    // Only this window's entry is handed over, on top of the engine's own: a focus or a generation
    // loads the engine's configuration afresh, and the other entries of the copy this window opened
    // with would then count as edits and overwrite settings saved since in other windows.
    AdvanceCfgMap entries = engine->getConfig()->advanceds;
    const std::string name = AIOperateKeyExtension::name(AIOperateKey::expand_pic).toStdString();
    if (const StableDiffusionAdvanceCfg *mine = cfg->advanced(AIOperateKey::expand_pic))
        entries[name] = *mine;
    // One write after the other: two saves of one file racing could land the older last.
    auto handing = engine->setAdvanced(std::move(entries));
    const bool handed = co_await handing;
    auto flushing = engine->flushConfig();
    const bool flushed = co_await flushing;
    if (!handed || !flushed)
        LogX::e(QStringLiteral("扩图高级配置保存失败：") + engine->cfgFile().value_or(QString()));
}
