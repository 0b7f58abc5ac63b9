// The generation panel's generate action, from its checks to the engine's request.
#include "panel/panel_generation_flow.h"

#include "core/lang_key.h"
#include "core/log_x.h"
#include "core/sp.h"
#include "core/sp_keys.h"
#include "core/test_time_utils.h"
#include "core/timer_service.h"
#include "engine/ai_factory.h"
#include "engine/ai_panel_manager.h"
#include "engine/ai_utils.h"
#include "fleet/enum_window.h"
#include "model/export_folder.h"
#include "model/history_list_item.h"
#include "model/prompt_util.h"
#include "net/assets_cloud_storage.h"
#include "net/cancel_token.h"
#include "panel/generation_rules.h"
#include "panel/panel_ports.h"
#include "photoshop/i_prompt_history_sink.h"
#include "photoshop/i_usage_log_sink.h"
#include "photoshop/ps_client.h"
#include "photoshop/ps_code.h"

#include <QFile>

// The page and the driver are held by reference and have to outlive this object; the collaborators
// are a copy of its own.
PanelGenerationFlow::PanelGenerationFlow(IndexBloc &page, IndexBloc::Collaborators collaborators,
                                         GenerationDriver &driver, std::function<IndexState &()> current)
    : m_page(page)
    , m_c(std::move(collaborators))
    , m_driver(driver)
    , m_current(std::move(current))
{
}

QString PanelGenerationFlow::text(const char *key) const
{
    // Without a language lookup the key itself stands in for the text.
    return m_c.lang ? m_c.lang(QString::fromLatin1(key)) : QString::fromLatin1(key);
}

QString PanelGenerationFlow::opName() const
{
    return AIOperateKeyExtension::name(m_c.holder->aiParams.operateKey);
}

void PanelGenerationFlow::storeLastOperate() const
{
    SP::set(QString::fromLatin1(SpKeys::lastAiOperate), opName());
}

bool PanelGenerationFlow::checkConnected() const
{
    // Both are needed: an engine object and a connection state of connected.
    if (m_page.state().aiEngine && m_page.state().connState == AIConnState::connected)
        return true;
    m_c.dialogs->toast(text("tip_engine_not_init"));
    return false;
}

bool PanelGenerationFlow::checkIdle() const
{
    // Any state other than Normal counts as a running generation and blocks create() and
    // createAgain().
    return m_c.holder->genState == EnumAIState::Normal;
}

std::optional<QString> PanelGenerationFlow::typedSizeRefusal() const
{
    const AIParamsEntity &params = m_c.holder->aiParams;
    // Only a typed text_to_pic size is judged here. The other operations take their size from the
    // Photoshop selection, which startGenerate() checks once its bounds are known.
    if (params.operateKey != AIOperateKey::text_to_pic || params.followSelection)
        return std::nullopt;
    const std::optional<QString> key = GenerationRules::typedSizeRefusalKey(params.width, params.height);
    if (!key)
        return std::nullopt;
    return GenerationRules::withEngineSideRange(m_c.lang ? m_c.lang(*key) : *key);
}

QCoro::Task<> PanelGenerationFlow::create()
{
    // Taken before the first wait. The panel can go away during any co_await, so `alive` is tested
    // after a wait before a member is touched again.
    const BlocBase::Lifeline alive = m_page.lifeline();
    if (!checkConnected() || !checkIdle())
        co_return;
    // A typed size the engines cannot make is refused before Photoshop or the engine hears of it.
    if (const std::optional<QString> refused = typedSizeRefusal()) {
        m_c.dialogs->toast(*refused);
        co_return;
    }
    // A local share keeps the manager, and the `params` reference into it, valid across the waits
    // even if this object is gone.
    const std::shared_ptr<AIPanelManager> holder = m_c.holder;
    storeLastOperate();
    // Assumes a selection until Photoshop says otherwise; checkResponse() clears it on a
    // noSelection answer.
    holder->hasPSRect = true;
    // True only while Photoshop is being checked: each way out of the check that finds the panel
    // alive sets it back to false.
    holder->checkPsState = true;
    const AIParamsEntity &params = holder->aiParams;
    try {
        const std::shared_ptr<IPhotoshopGate> gate = m_c.photoshop;
        if (gate && co_await gate->isEmptyConfig()) {
            if (!alive)
                co_return;
            gate->showNoPhotoshopDialog();
            holder->checkPsState = false;
            co_return;
        }
        if (!alive)
            co_return;
        // A typed-size text_to_pic needs no selection, so it shows Generating at once and goes on
        // whether or not Photoshop answers. The other cases stop here when checkPSIsStarted() says
        // no.
        if (params.operateKey == AIOperateKey::text_to_pic && !params.followSelection) {
            m_driver.refreshStateProgress(EnumAIState::Generating, 0);
        } else if (!co_await holder->checkPSIsStarted()) {
            if (!alive)
                co_return;
            if (gate)
                co_await gate->showNotAnsweringDialog();
            if (alive)
                holder->checkPsState = false;
            co_return;
        }
    } catch (const std::exception &error) {
        // The waits above can throw after the panel has gone, so the lifeline is tested here too
        // before the toast and the usage log are reached through members.
        if (!alive)
            co_return;
        holder->checkPsState = false;
        m_c.dialogs->toast(QStringLiteral("PS检测失败，请稍后重试"));
        if (m_c.usage)
            m_c.usage->send(QStringLiteral("index_create"), QStringLiteral("error-") + QString::fromUtf8(error.what()));
        co_return;
    }
    if (!alive)
        co_return;
    holder->checkPsState = false;
    // Tool operations skip the question. For the rest, Chinese text in either the prompt or the
    // negative prompt is enough to ask it.
    if (!GenerationRules::isToolOperation(params.operateKey)
        && (AIUtils::containsChinese(params.prompt) || AIUtils::containsChinese(params.negativePrompt))) {
        // A second create while the question is open waits without effect.
        if (holder->isOpenTipDialog)
            co_return;
        // Set before the wait and cleared right after it whatever the answer; left set, it would
        // make later creates with Chinese text return without a word.
        holder->isOpenTipDialog = true;
        const std::shared_ptr<IPanelDialogs> dialogs = m_c.dialogs;
        const bool confirmed = co_await dialogs->confirmChineseText();
        if (!alive)
            co_return;
        holder->isOpenTipDialog = false;
        m_page.refresh();
        if (!confirmed) {
            // Takes back the Generating state that a typed-size text_to_pic has already shown
            // above.
            m_driver.refreshStateProgress(EnumAIState::Normal, 0);
            co_return;
        }
    }
    // From here on a wait can also end with the run cancelled or replaced, so isOver(run) is
    // tested together with the lifeline and such a run stops quietly.
    const std::shared_ptr<GenerationDriver::Run> run = m_driver.begin();
    // Asked here for all operations, since the typed-size path skipped it above. The answer does
    // not stop the run; startGenerate() uses it to decide whether to show the GetImage state.
    const bool psStarted = co_await holder->checkPSIsStarted();
    if (!alive || m_driver.isOver(run))
        co_return;
    co_await startGenerate(run, psStarted, std::nullopt);
}

QCoro::Task<> PanelGenerationFlow::createAgain()
{
    const BlocBase::Lifeline alive = m_page.lifeline();
    // The same checks as a first generation: a second run must not start over one that is
    // running, nor with an engine that is gone.
    if (!checkConnected() || !checkIdle())
        co_return;
    const std::shared_ptr<AIPanelManager> holder = m_c.holder;
    holder->showGenAgain = false;
    storeLastOperate();
    m_page.refresh();
    // The old folder is worked out from the current pid, which stays in place until
    // startGenerate() stores the new one. A panel that goes away during the copy therefore leaves
    // the pid as it was.
    const QString oldFolder = ExportFolder::getOutputFolder(holder->aiParams.pid);
    const QString pid = ExportFolder::newGenerationId(holder->aiParams.pid);
    const QString newFolder = ExportFolder::getOutputFolder(pid);
    // The copy has to be complete before startGenerate(): given a pid, that method sends no
    // getImage command and works with the pictures already in the folder.
    co_await AssetsCloudStorage::copyFolder(oldFolder, newFolder);
    if (!alive)
        co_return;
    const std::shared_ptr<GenerationDriver::Run> run = m_driver.begin();
    const bool psStarted = co_await holder->checkPSIsStarted();
    if (!alive || m_driver.isOver(run))
        co_return;
    co_await startGenerate(run, psStarted, pid);
}

// Ends the current run with a message unless the code is success. A missing response counts as
// missingData. Callers test isOver() on their own run just before, so the driver's current run is
// the one they mean.
bool PanelGenerationFlow::checkResponse(const QString &command, const std::optional<PSCmdResponseEntity> &response)
{
    const int code = response ? response->code : PSCode::missingData;
    if (code == PSCode::success)
        return true;
    if (code == PSCode::noSelection)
        m_c.holder->hasPSRect = false;
    const QString message = PSCode::getMsg(response, m_c.lang, m_c.holder->aiParams.operateKey);
    m_driver.fail(m_driver.current(), message, {});
    // A missing selection is the user's to mend and is left out of the usage log; the other
    // failures are sent with the command, code and message.
    if (code != PSCode::noSelection && m_c.usage)
        m_c.usage->send(QStringLiteral("generate"), QStringLiteral("fail state-") + command + QStringLiteral(" code-")
                                                        + QString::number(code) + QStringLiteral(" msg-")
                                                        + (response ? response->msg : QString()));
    return false;
}

// Runs one generation in a fixed order: Photoshop writes the config, the selection size is
// checked, the picture is exported, the request map is filled, the pictures are extended, and the
// run goes to a tool window or the driver. `run` and `givenPid` come by value so that the
// coroutine's own frame holds them across the waits.
QCoro::Task<> PanelGenerationFlow::startGenerate(std::shared_ptr<GenerationDriver::Run> run, bool psStarted,
                                                 std::optional<QString> givenPid)
{
    const BlocBase::Lifeline alive = m_page.lifeline();
    const std::shared_ptr<AIPanelManager> holder = m_c.holder;
    const std::shared_ptr<PSClient> ps = m_c.ps;
    TestTimeUtils::start();
    holder->showGenAgain = false;
    storeLastOperate();
    if (psStarted)
        m_driver.refreshStateProgress(EnumAIState::GetImage, 0);
    AIParamsEntity &entity = holder->aiParams;
    const AIOperateKey op = entity.operateKey;
    const bool textToPic = op == AIOperateKey::text_to_pic;
    // text_to_pic has no source picture, and a given pid means createAgain() has already copied
    // the pictures into the new folder.
    const bool fetchImage = !givenPid && !textToPic;
    // The pid is stored first because the folder and the parameters are both derived from it.
    // value_or() evaluates its argument in any case, so newGenerationId() runs even with a given
    // pid and its result is dropped.
    entity.pid = givenPid.value_or(ExportFolder::newGenerationId(entity.pid));
    const QString folder = ExportFolder::getOutputFolder(entity.pid);
    const Params params = Params::forGeneration(entity, folder);
    // Paths are made by plain concatenation here and below, so `folder` has to end with its
    // separator.
    const QString configPath = folder + params.config_file_name;

    // Generate-again comes here without create()'s check.
    if (const std::optional<QString> refused = typedSizeRefusal()) {
        m_driver.fail(run, *refused, {});
        co_return;
    }

    // The user's cancel of the run ends its commands to Photoshop too: one the plug-in holds would
    // otherwise keep this coroutine until its send limit.
    const auto cancel = std::make_shared<CancelToken>();
    run->cancelToken = cancel;
    PSCmdEntity getConfig;
    getConfig.cmd = EnumPSCmd::getConfig;
    getConfig.params = params;
    const PSClient::Outcome configured = co_await ps->doCommand(getConfig, cancel);
    if (!alive || m_driver.isOver(run))
        co_return;
    PSConfig config;
    const int configCode = configured.response ? configured.response->code : PSCode::missingData;
    // The sizes for a text_to_pic without a usable Photoshop config: a typed 768 by 512 gives
    // exactly that for both sizes, a followed selection gives 512 by 512.
    auto defaultConfig = [&entity] {
        PSConfig fallback;
        const double width = entity.followSelection ? 512 : entity.width;
        const double height = entity.followSelection ? 512 : entity.height;
        fallback.size_ai = {width, height};
        fallback.size_expend = {width, height};
        return fallback;
    };
    // text_to_pic can do without a selection, so noSelection is no failure for it and the default
    // sizes are used without reading the file.
    if (textToPic && configCode == PSCode::noSelection) {
        config = defaultConfig();
    } else {
        // Any other unsuccessful answer ends the run, except for text_to_pic, which still tries
        // the file and falls back to the default sizes below.
        if (!textToPic && !checkResponse(QStringLiteral("getConfig"), configured.response))
            co_return;
        // The config comes from the file in the generation's folder; the response only tells
        // whether the command worked.
        const ExportFolder::ConfigRead read = ExportFolder::getPSConfig(configPath);
        if (read.config) {
            config = *read.config;
        } else if (!textToPic) {
            m_driver.fail(run, text("tip_error_ps_config"), QStringLiteral("fail state-readConfig"));
            co_return;
        } else {
            config = defaultConfig();
        }
    }

    if (!textToPic) {
        if (m_c.photoshop) {
            const std::shared_ptr<IPhotoshopGate> gate = m_c.photoshop;
            co_await gate->check8li();
            if (!alive || m_driver.isOver(run))
                co_return;
        }
        // Entries 0 and 2 bound the width, 1 and 3 the height: bounds of 100, 50, 612, 562 make a
        // selection of 512 by 512.
        const QSizeF selection(config.bounds.value(2) - config.bounds.value(0), config.bounds.value(3) - config.bounds.value(1));
        if (const auto refused = GenerationRules::selectionSizeMessage(op, selection)) {
            m_driver.fail(run, *refused, {});
            co_return;
        }
    }

    // Comes after the size check, so a refused selection is never exported.
    if (fetchImage) {
        PSCmdEntity getImage;
        getImage.cmd = EnumPSCmd::getImage;
        getImage.params = params;
        const PSClient::Outcome image = co_await ps->doCommand(getImage, cancel);
        if (!alive || m_driver.isOver(run))
            co_return;
        if (!checkResponse(QStringLiteral("getImage"), image.response))
            co_return;
    }

    const QString filtered = m_c.lists ? m_c.lists->filterForbidden(entity.prompt) : entity.prompt;
    // The filtered prompt replaces the user's in the parameters, so the history saved below holds
    // it too. The cleaned form goes into the request only.
    entity.prompt = filtered;
    const QString prompt = GenerationRules::cleanPrompt(filtered);
    Json map = GenerationRules::requestMap(folder, config, prompt, entity.negativePrompt, entity.upscalingResize);

    // These operations send an explicit width and height, so the size from the config is first
    // adapted to one the engine takes, and their pictures are extended to match it.
    if (textToPic || op == AIOperateKey::repaint || op == AIOperateKey::line_draft_coloring
        || op == AIOperateKey::similarity_graph) {
        const QSizeF aiSize(config.size_ai.value(0), config.size_ai.value(1));
        const std::optional<QSizeF> size = AIUtils::adapterAISizeOther(aiSize);
        if (!size) {
            // No size could be adapted, so the message for a 0 by 0 selection is used, or an empty
            // text where the operation has none.
            m_driver.fail(run, GenerationRules::selectionSizeMessage(op, {0, 0}).value_or(QString()), {});
            co_return;
        }
        const QString mask = folder + params.mask_file_name;
        const QString extendMask = folder + QStringLiteral("extend_") + params.mask_file_name;
        // Stays true for text_to_pic, which has no picture to extend.
        bool extended = true;
        if (op == AIOperateKey::repaint) {
            extended = co_await AIUtils::expendImageFromFile(folder + params.origin_file_name, aiSize, *size,
                                                             folder + params.extend_file_name);
            // repaint names its pictures img1 and img1_mask, the other operations img and mask.
            // The entries are written before the result is checked; a failed extension leaves
            // through the test below, so such a map never reaches the driver.
            map["img1"] = (folder + params.extend_file_name).toStdString();
            if (extended && QFile::exists(mask)) {
                extended = co_await AIUtils::expendImageFromFile(mask, aiSize, *size, extendMask);
                map["img1_mask"] = extendMask.toStdString();
            }
        } else if (!textToPic) {
            extended = co_await AIUtils::expendImageFromFile(folder + params.origin_file_name, aiSize, *size,
                                                             folder + params.extend_ori_file_name);
            map["img"] = (folder + params.extend_ori_file_name).toStdString();
            // The mask is optional: without a file there is no mask entry. When there is one, it
            // is extended between the same two sizes as the picture so that both still line up.
            if (extended && QFile::exists(mask)) {
                extended = co_await AIUtils::expendImageFromFile(mask, aiSize, *size, extendMask);
                map["mask"] = extendMask.toStdString();
            }
        }
        if (!alive || m_driver.isOver(run))
            co_return;
        if (!extended) {
            m_driver.fail(run, m_driver.failText(), QStringLiteral("fail extend msg-") + opName());
            co_return;
        }
        // The adapted size is kept in size_expend beside the untouched size_ai and saved, so the
        // config file in the folder agrees with the request.
        config.size_expend = {size->width(), size->height()};
        map["w"] = qRound(size->width());
        map["h"] = qRound(size->height());
        // The result path carries the driver's temporary prefix in front of the file name.
        map["ai"] = (folder + GenerationDriver::tempPrefix + params.ai_file_name).toStdString();
        ExportFolder::saveConfig(configPath, config);
    }

    if (op == AIOperateKey::fix_hd) {
        const QSizeF size(config.size.value(0), config.size.value(1));
        LogX::i(QStringLiteral("高清修复maxSize ===> ") + QString::number(std::max(size.width(), size.height())));
        // No rate means the picture is too large to upscale, and the run fails with that message.
        const std::optional<int> rate = GenerationRules::fixHdRate(size);
        if (!rate) {
            m_driver.fail(run, GenerationRules::fixHdTooLargeMessage, {});
            co_return;
        }
        LogX::i(QStringLiteral("高清修复upscale_rate ===> ") + QString::number(*rate));
        map["upscale_rate"] = *rate;
        ExportFolder::saveConfig(configPath, config);
    }

    // These two go on in their own window, which gets the picture path, the parameters and the
    // config as JSON.
    if (op == AIOperateKey::art_fusion || op == AIOperateKey::expand_pic) {
        Json args = Json::object();
        args["img"] = map["img"];
        args["params"] = params.toJson();
        args["psConfig"] = config.toJson();
        m_c.windows->open(op == AIOperateKey::art_fusion ? EnumWindow::ART_MERGE : EnumWindow::CROP_IMG, args);
        // The driver never drives this run, so it is marked finished and the state is put back to
        // Normal by hand.
        run->finished = true;
        m_driver.refreshStateProgress(EnumAIState::Normal, 0);
        co_return;
    }

    // Placed after the refusals and the tool windows, so a run that stopped earlier leaves no
    // history entry.
    co_await translateAndSavePromptHistory();
    if (!alive || m_driver.isOver(run))
        co_return;
    // The engine is read only now, after the waits, so it is the entry current at the hand-over;
    // with no entry the kind is looked up for an empty name.
    const AIEngineKind kind = AIFactory::kindFor(m_page.state().curEngineCfg ? m_page.state().curEngineCfg->engine : QString());
    // The map is moved into the driver and must not be used after this call.
    co_await m_driver.drive(run, kind, std::move(map), params, config);
}

QCoro::Task<> PanelGenerationFlow::translateAndSavePromptHistory()
{
    const AIParamsEntity &params = m_c.holder->aiParams;
    // m_current() is asked anew at each access instead of keeping a reference. The word lists are
    // updated even when there is no history to write to.
    m_current().negativePromptArr = PromptUtil::promptStrToArr(params.negativePrompt, m_current().negativePromptArr);
    m_current().promptArr = PromptUtil::promptStrToArr(params.prompt, m_current().promptArr);
    if (!m_c.promptHistory)
        co_return;
    HistoryListItem item;
    item.promptArr = m_current().promptArr;
    item.negativePromptArr = m_current().negativePromptArr;
    item.time = QString::number(TimerService::instance().nowMs());
    // The local share keeps the history alive during the wait. No member is touched afterwards, so
    // the lifeline test is left to the caller.
    const std::shared_ptr<IPromptHistorySink> history = m_c.promptHistory;
    co_await history->addHistory(item.toJson());
}
