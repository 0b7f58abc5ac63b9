// CropImageBloc: the crop and expand window's logic on the tool windows' generation cycle.
#include "expand/crop_image_bloc.h"

#include "core/error_guard.h"
#include "core/file_copy.h"
#include "core/json.h"
#include "core/log_x.h"
#include "core/rect_extension.h"
#include "core/text_controller.h"
#include "core/timer_service.h"
#include "engine/abs_ai_engine.h"
#include "engine/ai_engine_manager.h"
#include "engine/ai_factory.h"
#include "engine/ai_panel_manager.h"
#include "engine/ai_utils.h"
#include "engine/stable_diffusion_const.h"
#include "engine/stable_diffusion_global_cfg.h"
#include "expand/crop_input_preparation.h"
#include "expand/edit_data.h"
#include "expand/extend_image_manager.h"
#include "expand/i_crop_window_ports.h"
#include "model/history_list_item.h"
#include "model/prompt_util.h"
#include "photoshop/grpc_window_channel.h"
#include "photoshop/i_usage_log_sink.h"
#include "photoshop/ps_client.h"
#include "photoshop/ps_cmd_entity.h"
#include "toolwin/i_ai_tool_dialogs.h"
#include "ui/uix.h"
#include "winkit/advanced_input_type.h"
#include "winkit/advanced_model_switch.h"
#include "winkit/i_engine_window_link.h"
#include "winkit/sd_advance_events.h"

#include <QDateTime>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QtConcurrent/QtConcurrent>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

// Runs while the base class is still being constructed, so it gets the store as an argument: no
// member of the window exists yet. The first history item is preselected, and an empty history
// leaves nothing selected.
std::unique_ptr<CropImageState> initialState(const RouteSettings &route, std::shared_ptr<IWindowHandle> window,
                                             ExtendImageManager &store)
{
    auto state = std::make_unique<CropImageState>();
    state->init(route);
    state->windowController = std::move(window);
    const QList<ImageListItem> &history = store.getHistoryList();
    if (!history.isEmpty())
        state->selectedItem = history.first();
    return state;
}

// Fixes the window id and the operation on its own copy of the cycle's collaborators, whatever the
// caller put there.
BaseAIBloc::Collaborators forExpand(BaseAIBloc::Collaborators cycle)
{
    cycle.windowId = CropImageBloc::windowId;
    cycle.operation = AIOperateKey::expand_pic;
    return cycle;
}

} // namespace

// The base is constructed first, so it reads the parameter before m_c takes it over. m_advanced is
// given the members of m_c because the parameter has been moved from by then.
CropImageBloc::CropImageBloc(const RouteSettings &route, std::shared_ptr<IWindowHandle> window,
                             Collaborators collaborators)
    : BaseAIBloc(initialState(route, window, *collaborators.store), forExpand(collaborators.cycle))
    , m_c(std::move(collaborators))
    , m_advanced(*this, {m_c.link, m_c.uix, m_c.loading})
{
    // Both hooks capture this object, which is why the destructor replaces them with empty ones.
    crop().editData->setHooks({[this](const QString &text) { m_c.cycle.dialogs->toast(text); }, [this] { refresh(); }});

    on<CropImageInitEvent>([this](const CropImageInitEvent &) { return init(); });
    on<CropImageRefreshEvent>([this](const CropImageRefreshEvent &) { emitClone(); });
    on<DownloadPicEvent>([this](const DownloadPicEvent &event) { return download(event.item); });
    on<SelectTabEvent>([this](const SelectTabEvent &event) { selectTab(event.index); });
    // One click moves the guide on by two: a count of 0 becomes 2, then 4.
    // CropGuideOverlay::showsStep accepts 0 and 2, so 4 is past the guide.
    on<ClickUserGuidEvent>([this](const ClickUserGuidEvent &) {
        addUserGuide(2);
        refresh();
    });
    on<ChangeResultLayerOnMouseStateEvent>([this](const ChangeResultLayerOnMouseStateEvent &) {
        crop().resultLayerHover = crop().resultLayerHover == 0 ? 1 : 0;
        refresh();
    });
    // The dialog's edits all end in m_advanced. A model pick and a save return their tasks because
    // they wait for the engine; the other edits finish at once.
    on<ModelOptionEvent>([this](const ModelOptionEvent &event) { return m_advanced.setModel(event.model); });
    on<SamplingEvent>([this](const SamplingEvent &event) { m_advanced.setSampling(event.sampler); });
    on<SliderEvent>([this](const SliderEvent &event) { m_advanced.sliderChange(event); });
    on<InputChangedEvent>([this](const InputChangedEvent &event) { m_advanced.inputChange(event); });
    on<UpDownButtonEvent>([this](const UpDownButtonEvent &event) { m_advanced.upDownChange(event); });
    on<SdAdvanceSaveEvent>([this](const SdAdvanceSaveEvent &) { return m_advanced.save(); });
    registerEvent<HotkeyAdvance>([this](const HotkeyAdvance &) { openAdvancedByHotkey(); });
}

CropImageBloc::~CropImageBloc()
{
    // The editor's model outlives this object in the views' states.
    crop().editData->setHooks({});
}

// Posts an event whose handler emits the copied state, so callers change the state first and call
// this afterwards.
void CropImageBloc::refresh()
{
    add(CropImageRefreshEvent{});
}

// Loads what the window shows, in order of dependence: history, current engine, its configuration,
// then the controls' texts. Without a current engine, or when the factory makes none, it ends
// after the history and leaves the engine fields as they were.
QCoro::Task<> CropImageBloc::init()
{
    // The window can be destroyed during any wait below, so this is tested before members are
    // touched again. The copied collaborators keep the shared store and engine services usable
    // meanwhile.
    const Lifeline alive = lifeline();
    const Collaborators c = m_c;
    crop().viewStat = ViewStat::INITED;
    if (c.dragResizeEnabled) {
        auto asking = c.dragResizeEnabled();
        const bool grips = co_await asking;
        if (!alive)
            co_return;
        crop().isDragResizeEnabled = grips;
    }
    c.store->checkData();
    // The history may have lost the item chosen when the window opened.
    const QList<ImageListItem> &history = c.store->getHistoryList();
    crop().selectedItem = history.isEmpty() ? std::nullopt : std::optional<ImageListItem>(history.first());

    auto reading = c.cycle.engines->getCurrent();
    const std::optional<AIEngineItemEntity> entry = co_await reading;
    if (!alive || !entry)
        co_return;
    const std::shared_ptr<AbsAIEngine> engine = c.cycle.factory->obtainEngine(*entry);
    if (!engine)
        co_return;
    crop().aiEngine = engine;
    crop().curEngineCfg = entry;
    // The outcome of the connection attempt is not examined: the configuration is read either way,
    // and checkConnectionOnFocus at the end does its own check.
    auto connecting = engine->tryConnect();
    co_await connecting;
    if (!alive)
        co_return;
    const std::shared_ptr<StableDiffusionGlobalCfg> cfg = engine->getConfig();
    crop().globalCfg = cfg;
    crop().connState = AIConnState::connecting;

    StableDiffusionAdvanceCfg *settings = CropAdvanceSettings::entryOf(cfg);
    // An entry without a seed shows the constant for a random one; the entry itself is left
    // unchanged.
    crop().randomSeedCtrl->setText(QString::number(settings->random_seed.value_or(StableDiffusionConst::randomSeed)));
    auto asking = engine->getCurModel();
    const AIResult<QString> model = co_await asking;
    if (!alive)
        co_return;
    // Looked up again because other code could have replaced the configuration's entries during
    // the wait, leaving the earlier pointer dangling.
    settings = CropAdvanceSettings::entryOf(cfg);
    // The model the service reports wins over the stored one. If the request fails or brings no
    // name, the first listed model is taken, or the text "NULL" when there is none.
    settings->model = model.isSuc() && model.data ? *model.data : CropAdvanceSettings::firstModelName(*cfg);
    // The 30 here and the 7 below are display values for unset fields; they are not written into
    // the entry.
    crop().samplingStepEditCtrl->setText(QString::number(settings->sampling_step.value_or(30)));
    crop().textStrengthEditCtrl->setText(QString::number(settings->text_strength.value_or(7)));
    // Emitted before the connection check so the filled controls need not wait for it.
    emitClone();
    co_await checkConnectionOnFocus();
}

// Repeating a task skips both editor checks, because preparedGenerate then makes no new input from
// the editor. A refused start returns without reaching the base class.
void CropImageBloc::onDoTaskAgain(bool isAgain)
{
    const EditData &data = *cropState().editData;
    // Without a frame there is no blue frame to drag: the editor could not lay the picture out,
    // and only another window size or picture can mend that.
    if (!isAgain && !data.hasFrame()) {
        m_c.cycle.dialogs->toast(text("extend_no_frame"));
        return;
    }
    // With the frame on the picture there is nothing to fill.
    if (!isAgain && RectExtension::isEqualApproximation(*data.cropRect, data.imgRect)) {
        if (m_c.ports)
            m_c.ports->showCropHint();
        return;
    }
    BaseAIBloc::onDoTaskAgain(isAgain);
}

// False refuses the close. The first request with the dialog open closes the dialog and clears the
// flag, so the next one reaches the base class's own question. Edits made in the dialog stay in
// the configuration object but are not written to the file.
QCoro::Task<bool> CropImageBloc::beforeClose()
{
    // A close request while the advanced dialog shows closes the dialog alone, unsaved.
    if (m_c.store->dialogOpen) {
        if (m_c.ports)
            m_c.ports->closeAdvancedDialog();
        m_c.store->dialogOpen = false;
        refresh();
        co_return false;
    }
    auto asking = BaseAIBloc::beforeClose();
    co_return co_await asking;
}

// True lets the generation go on. Chinese characters in either prompt lead to the question; with
// no ports to ask through, the prompts pass as they are.
QCoro::Task<bool> CropImageBloc::checkEnv()
{
    const std::shared_ptr<ExtendImageManager> store = m_c.store;
    if (!AIUtils::containsChinese(store->prompt) && !AIUtils::containsChinese(store->negativePrompt))
        co_return true;
    const Lifeline alive = lifeline();
    const std::shared_ptr<ICropWindowPorts> ports = m_c.ports;
    if (!ports)
        co_return true;
    auto asking = ports->askChineseText();
    const std::optional<bool> answer = co_await asking;
    // A question dropped because another is open never goes on, and leaves the flag to that one.
    if (!answer)
        co_return false;
    // The store is held by this coroutine, so the flag is cleared even if the window went while
    // the question was open. The answer then counts as no.
    store->chineseDialog = false;
    if (alive)
        refresh();
    co_return alive && *answer;
}

// A history item keeps the params of its run, folder included, so writing there again would change
// the picture of an older result.
bool CropImageBloc::needCopyFolder(EnumAIState previous) const
{
    // A folder whose result the history keeps is never written again: not after a result of this
    // window (PushImage), and not after a cancel or failure that followed one.
    return BaseAIBloc::needCopyFolder(previous) || m_c.store->holdsFolder(state().params.outputFolder);
}

// Makes the engine's input files from the editor's frame before a new generation. A repeat reuses
// the existing input and just drops the selection. Missing geometry throws here, before
// initGenerateConfig would dereference it.
QCoro::Task<> CropImageBloc::preparedGenerate(bool isAgain)
{
    if (isAgain) {
        crop().selectedItem.reset();
        co_return;
    }
    const Lifeline alive = lifeline();
    if (!state().psConfig)
        throw std::runtime_error("no geometry for the export folder");
    CropInputPreparation::Collaborators with;
    // The callbacks can run after the window is gone, so both test the lifeline before using this
    // object.
    with.toast = [this, alive](const QString &text) {
        if (alive)
            m_c.cycle.dialogs->toast(text);
    };
    with.setPreview = [this, alive](const QString &path) {
        if (!alive)
            return;
        crop().previewPath = path;
        refresh();
    };
    with.noFrameText = text("extend_no_frame");
    auto preparing = CropInputPreparation::run(*cropState().editData, state().params, *state().psConfig, std::move(with));
    const CropInputPreparation::Outcome outcome = co_await preparing;
    if (!alive)
        co_return;
    if (!outcome.ok()) {
        // Its toast told the user; the engine must not get the plug-in's own files instead.
        driver().cancel();
        co_return;
    }
    current().psConfig = *outcome.config;
}

// Fills the engine's request with three picture paths in the output folder, the prompts and the
// target size, then saves the prompts through the channel. It relies on psConfig being set, which
// preparedGenerate checks for a new generation.
QCoro::Task<> CropImageBloc::initGenerateConfig(Json &map)
{
    const Params &params = state().params;
    const PSConfig &config = *state().psConfig;
    const QString &folder = params.outputFolder;
    const std::shared_ptr<ExtendImageManager> store = m_c.store;
    map["img"] = (folder + params.extend_ori_file_name).toStdString();
    map["img1"] = (folder + params.extend_file_name).toStdString();
    map["img1_mask"] = (folder + params.mask_file_name).toStdString();
    map["prompt"] = store->prompt.toStdString();
    map["negative_prompt"] = store->negativePrompt.toStdString();
    // The size is rounded to whole pixels, so [1023.6, 768.2] gives 1024 and 768. A list with
    // fewer than two numbers gives 0 for both.
    map["w"] = config.size_expend.size() >= 2 ? qRound(config.size_expend[0]) : 0;
    map["h"] = config.size_expend.size() >= 2 ? qRound(config.size_expend[1]) : 0;
    // Passes fixScale on with its JSON type unchanged; when extraData is not an object or lacks
    // the key, 1 is sent.
    const auto fix = config.extraData.is_object() ? config.extraData.find("fixScale") : config.extraData.end();
    map["need_upscale"] = fix != config.extraData.end() ? *fix : Json(1);

    HistoryListItem entry;
    entry.promptArr = PromptUtil::promptStrToArr(store->prompt, store->promptArr);
    entry.negativePromptArr = PromptUtil::promptStrToArr(store->negativePrompt, store->negativePromptArr);
    entry.time = QString::number(QDateTime::currentMSecsSinceEpoch());
    // The local pointer keeps the channel alive through the wait, and no member is used after it.
    // Without a channel the prompts are not saved, but the request is complete.
    if (const std::shared_ptr<GrpcWindowChannel> channel = m_c.cycle.channel) {
        auto saving = channel->saveSubWindowPrompt(entry);
        co_await saving;
    }
}

// Copies the run's params and geometry into a history item, so later runs can change the state
// without altering it.
void CropImageBloc::onGenerateSuc()
{
    if (m_c.cycle.channel)
        m_c.cycle.channel->sendAliLog(QStringLiteral("generate"), QStringLiteral("success msg-")
                                                                       + AIOperateKeyExtension::name(operation()));
    ImageListItem item;
    item.pid = state().params.pid;
    item.params = state().params;
    item.psConfig = state().psConfig.value_or(PSConfig());
    item.isHover = false;
    m_c.store->insertHistory(item);
    crop().selectedTab = 1;
    // Reads the head of the list back from the store, so this relies on insertHistory putting the
    // new item first.
    crop().selectedItem = m_c.store->getHistoryList().first();
    refresh();
}

// Sends the selected result to Photoshop, one insert at a time: a second request gets a toast
// until the first has ended, including its settling pause.
QCoro::Task<> CropImageBloc::insertHistoryToPS()
{
    if (*m_inserting) {
        m_c.cycle.dialogs->centerToast(insertingText);
        co_return;
    }
    if (!cropState().selectedItem)
        co_return;
    const Lifeline alive = lifeline();
    // The flag is shared, not a plain member, so the guard below can clear it after the window is
    // gone. A shared_ptr runs its deleter even when it holds a null pointer.
    const std::shared_ptr<bool> inserting = m_inserting;
    *inserting = true;
    // Released however the insert ends: a failed command, a throw, or the window going.
    const std::shared_ptr<void> release(nullptr, [inserting](void *) { *inserting = false; });
    const Collaborators c = m_c;
    PSCmdEntity command;
    command.cmd = EnumPSCmd::pushImage;
    // Copied before the wait, so choosing another picture meanwhile does not change what is
    // inserted.
    command.params = cropState().selectedItem->params;
    auto running = c.ps->doCommand(command);
    const PSClient::Outcome outcome = co_await running;
    // The pause comes before the guard is released, so a quick second click is still refused.
    auto settling = TimerService::instance().sleep(insertSettleMs);
    co_await settling;
    if (!outcome.response)
        co_return;
    // Code 1 means success. The result is logged even if the window has gone, while minimizing
    // needs the living object's state. No response at all ends above, unlogged.
    if (outcome.response->code == 1) {
        if (c.cycle.ownLog)
            c.cycle.ownLog->send(QStringLiteral("insert"), QStringLiteral("success"));
        if (alive)
            if (const std::shared_ptr<IWindowHandle> window = state().windowController)
                window->minimize();
    } else if (c.cycle.ownLog) {
        c.cycle.ownLog->send(QStringLiteral("insert"), QStringLiteral("fail-msg-") + outcome.response->msg);
    }
}

// After the last item goes, the window returns to tab 0 with nothing selected. Deleting the
// selected item moves the selection to the first one left; deleting another item keeps it.
QCoro::Task<> CropImageBloc::deleteImg(ImageListItem item)
{
    const bool wasSelected = cropState().selectedItem && cropState().selectedItem->pid == item.pid;
    m_c.store->deleteHistoryItem(item);
    const QList<ImageListItem> &history = m_c.store->getHistoryList();
    if (history.isEmpty()) {
        crop().selectedTab = 0;
        crop().selectedItem.reset();
        refresh();
    } else if (wasSelected && cropState().selectedItem) {
        crop().selectedItem = history.first();
        refresh();
    }
    // Nothing is awaited here; this statement is what makes the function a coroutine that can
    // return its task.
    co_return;
}

void CropImageBloc::selectItem(std::optional<ImageListItem> item)
{
    crop().selectedItem = std::move(item);
    refresh();
}

// Works on copies of the collaborators and the item and uses no member after that, so a save goes
// on even if the window closes while the user picks a target.
QCoro::Task<> CropImageBloc::download(ImageListItem item)
{
    const Collaborators c = m_c;
    const QString source = item.aiImg();
    const QString suffix = QFileInfo(source).suffix();
    // The random number is below 1000000000. With 42 and a png source the name ends in 42.png; a
    // source without a suffix adds no dot.
    const QString suggested = QStringLiteral("pixvane_") + QString::number(QRandomGenerator::global()->bounded(1000000000))
        + (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix);
    auto picking = c.ports->pickSaveTarget(suggested);
    const std::optional<QString> target = co_await picking;
    // No target means the user cancelled: nothing is copied, and the log records it as a failure.
    if (!target) {
        c.uix->showToastLangFormat(LangKey::save_pic_cancel);
        if (c.cycle.channel)
            c.cycle.channel->sendAliLog(QStringLiteral("save_pic"), QStringLiteral("fail"));
        co_return;
    }
    // A result picture reaches 8192 px: the copy runs beside the window's thread.
    QFuture<bool> copying = QtConcurrent::run([source, to = *target] { return FileCopy::replacing(source, to); });
    const bool written = co_await copying;
    if (c.cycle.channel)
        c.cycle.channel->sendAliLog(QStringLiteral("save_pic"), written ? QStringLiteral("success") : QStringLiteral("fail"));
    if (!written)
        LogX::e(QStringLiteral("保存图片失败：") + source + QStringLiteral(" -> ") + *target);
    c.uix->showToastLangFormat(written ? LangKey::save_pic_succ : LangKey::save_pic_fail);
}

// Switching tabs during a generation drops the selected picture, whichever tab is chosen;
// otherwise the selection stays.
void CropImageBloc::selectTab(int index)
{
    crop().selectedTab = index;
    if (holder().isStateGenerating())
        crop().selectedItem.reset();
    refresh();
}

// Asks the callback on each call and keeps no copy; without one the guide counts as being at step
// 0.
int CropImageBloc::userGuide() const
{
    return m_c.userGuide ? m_c.userGuide() : 0;
}

void CropImageBloc::addUserGuide(int steps)
{
    if (m_c.setUserGuide)
        m_c.setUserGuide(userGuide() + steps);
}

void CropImageBloc::openHelp()
{
    if (m_c.ports)
        m_c.ports->openHelp();
}

// The flag prevents a second dialog. It is not set when there are no ports, since beforeClose
// would then spend a close request on a dialog that does not exist.
void CropImageBloc::openAdvancedByHotkey()
{
    if (m_c.store->dialogOpen || !m_c.ports)
        return;
    m_c.ports->openAdvancedDialog(*this);
    m_c.store->dialogOpen = true;
    refresh();
}

void CropImageBloc::seedTextChanged(const QString &text)
{
    m_advanced.seedTextChanged(text);
}

// Typing stores the seed without telling the main window; it is told here, once editing ends.
void CropImageBloc::seedEditingFinished()
{
    m_advanced.seedEditingFinished();
}

void CropImageBloc::resetSeed()
{
    m_advanced.resetSeed();
}

// The save works on the configuration in the state, not on the dialog's controls, so the dialog
// can close without waiting for it. This is the path that writes the edits to the file, unlike
// beforeClose.
void CropImageBloc::closeAdvancedDialogBySaving()
{
    add(SdAdvanceSaveEvent{});
    if (m_c.ports)
        m_c.ports->closeAdvancedDialog();
    m_c.store->dialogOpen = false;
    refresh();
}

#include "moc_crop_image_bloc.cpp"
