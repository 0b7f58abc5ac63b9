/*
 * Holds the logic of the art fusion window: it builds the first state from the route, answers view
 * events and bus events, and plugs its own steps into the generation cycle of BaseAIBloc. The
 * steps check that a generation can start, drop the history selection, fill the request and record
 * the result. Data lives in two places: the bloc's state has the export, the style and the hover
 * flags, while the shared style manager has the strengths, the model, the history selection and
 * the open dialog flag. Handlers change either one and then call refresh(), which makes the view
 * see it. Coroutines that use members after a wait take a Lifeline first, because the bloc can be
 * gone when they resume.
 */
#include "fusion/art_merge_bloc.h"

#include "core/error_guard.h"
#include "core/event_bus.h"
#include "core/file_copy.h"
#include "core/future_result.h"
#include "core/global_events.h"
#include "core/log_x.h"
#include "core/timer_service.h"
#include "engine/ai_panel_manager.h"
#include "engine/ai_utils.h"
#include "fusion/art_fusion_model.h"
#include "fusion/art_fusion_utils.h"
#include "fusion/art_style_manager.h"
#include "model/export_folder.h"
#include "model/model_events.h"
#include "photoshop/grpc_window_channel.h"
#include "photoshop/i_usage_log_sink.h"
#include "photoshop/ps_client.h"
#include "toolwin/i_ai_tool_dialogs.h"
#include "winkit/save_path_chooser.h"

#include <QFileInfo>
#include <QRandomGenerator>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <stdexcept>

// Each argument is optional and checked for its type first, so a missing or mistyped one keeps its
// default. The fromJson calls can still throw on bad content inside an object.
std::unique_ptr<ArtMergeState> ArtMergeBloc::stateFrom(const std::optional<RouteSettings> &route)
{
    auto state = std::make_unique<ArtMergeState>();
    state->routeSettings = route;
    if (!route || !route->arguments.is_object())
        return state;
    const Json &arguments = route->arguments;
    // The main window writes these; a damaged set leaves the window without an export, which
    // refuses to generate, rather than ending the window's process.
    try {
        if (arguments.contains("params") && arguments["params"].is_object())
            state->params = Params::fromJson(arguments["params"]);
        if (arguments.contains("psConfig") && arguments["psConfig"].is_object())
            state->psConfig = PSConfig::fromJson(arguments["psConfig"]);
        if (arguments.contains("img") && arguments["img"].is_string())
            state->img = QString::fromStdString(arguments["img"].get<std::string>());
    } catch (const std::exception &error) {
        LogX::e(QStringLiteral("艺术融合启动参数无法读取：") + QString::fromUtf8(error.what()));
        // All three go back together: if psConfig throws, params has already been filled, and a
        // half-read export must not look usable. checkEnv() then refuses, since psConfig is empty.
        state->params = Params();
        state->psConfig.reset();
        state->img.clear();
    }
    return state;
}

// The base is initialised before m_a, so it reads collaborators.cycle before the move empties the
// struct; later code must use m_a and not the parameter.
ArtMergeBloc::ArtMergeBloc(std::unique_ptr<ArtMergeState> initial, Collaborators collaborators)
    : BaseAIBloc(std::move(initial), collaborators.cycle)
    , m_a(std::move(collaborators))
{
    on<ArtMergeInitEvent>([this](const ArtMergeInitEvent &) { return init(); });
    on<ArtMergeRefreshEvent>([this](const ArtMergeRefreshEvent &) { emitClone(); });
    on<ChangeOnMouseStateEvent>([this](const ChangeOnMouseStateEvent &) { toggle(&ArtMergeState::styleHover); });
    on<ChangeCompareStateEvent>([this](const ChangeCompareStateEvent &) { toggle(&ArtMergeState::compareState); });
    on<ChangeMergeResultLayerOnMouseStateEvent>(
        [this](const ChangeMergeResultLayerOnMouseStateEvent &) { toggle(&ArtMergeState::resultLayerHover); });
    on<DownloadFusionPicEvent>([this](const DownloadFusionPicEvent &event) { return download(event.item); });

    registerEvent<ChangeMoreStylePic>([this](const ChangeMoreStylePic &event) {
        // Set before anything else so that a SetInitPic arriving later cannot replace this pick.
        m_styleChosen = true;
        art().styleItem = std::make_shared<PicItem>(event.item);
        refresh();
    });
    // The first style of the first category, until the user picks one: the whole item, so that
    // its prompt goes with its picture. The list may arrive after the user picked a picture
    // while it loaded; their pick stands.
    registerEvent<SetInitPic>([this](const SetInitPic &event) {
        if (m_styleChosen)
            return;
        art().styleItem = std::make_shared<PicItem>(event.item);
        refresh();
    });
    // The selection is kept in the style manager and not in the state, so the refresh is what
    // makes the view ask for the shown result again.
    registerEvent<ChangeHistoryCurrentImgItem>([this](const ChangeHistoryCurrentImgItem &event) {
        m_a.styles->selectedItem = event.item;
        refresh();
    });
    registerEvent<ChangeIndexCurrentTabState>([this](const ChangeIndexCurrentTabState &event) {
        m_a.styles->selectedTab = event.index;
        refresh();
    });
}

ArtMergeBloc::~ArtMergeBloc() = default;

// Emits through the event handler, which sends out a clone of the state; callers change the state
// in place first.
void ArtMergeBloc::refresh()
{
    add(ArtMergeRefreshEvent{});
}

// The connecting state is emitted before the connection check starts, so the window has something
// to show while it waits. Without isDragResizeEnabled the grips stay off.
QCoro::Task<> ArtMergeBloc::init()
{
    const Lifeline alive = lifeline();
    m_a.styles->checkData();
    bool grips = false;
    if (m_a.isDragResizeEnabled) {
        auto asking = m_a.isDragResizeEnabled();
        grips = co_await asking;
        // The answer may come after the bloc is destroyed; art() below would then touch freed
        // memory.
        if (!alive)
            co_return;
    }
    art().isDragResizeEnabled = grips;
    art().connState = AIConnState::connecting;
    art().viewStat = ViewStat::INITED;
    emitClone();
    auto testing = checkConnectionOnFocus();
    co_await testing;
}

// Flips the flag between 0 and 1. Another value is left as it is, though the refresh still goes
// out.
void ArtMergeBloc::toggle(int ArtMergeState::*flag)
{
    int &value = art().*flag;
    if (value == 0)
        value = 1;
    else if (value == 1)
        value = 0;
    refresh();
}

// A selected history item wins over the window's own result. That result counts only in the
// PushImage state, so during a new generation an older resItem is not returned.
std::optional<ImageListItem> ArtMergeBloc::shownResult() const
{
    if (m_a.styles->selectedItem)
        return m_a.styles->selectedItem;
    if (holder().genState == EnumAIState::PushImage && state().resItem)
        return *state().resItem;
    return std::nullopt;
}

// initGenerateConfig() dereferences psConfig and builds its paths from outputFolder without
// checking them, so this must have returned true before it runs.
QCoro::Task<bool> ArtMergeBloc::checkEnv()
{
    if (!state().psConfig || state().params.outputFolder.isEmpty()) {
        m_a.cycle.dialogs->toast(text("tip_error_ps_config"));
        co_return false;
    }
    // Without a style (the list did not load and nothing was picked) the engine would only fail
    // on an empty address, which tells the user nothing they can act on.
    if (artState().styleItem->img.isEmpty()) {
        m_a.cycle.dialogs->toast(text("choose_style_first"));
        co_return false;
    }
    co_return true;
}

QCoro::Task<> ArtMergeBloc::preparedGenerate(bool)
{
    // The result area shows the new generation, not a history item.
    m_a.styles->selectedItem.reset();
    // Cleared along with the item, because shownResult() prefers selectedItem and a leftover one
    // would hide the new result.
    m_a.styles->selectedPid.clear();
    co_return;
}

// Completes the request in place. On entry map["img"] is the path of the exported picture; on
// return it is the widened copy, and the prompt, strengths, module, style address and size are
// set. An export that cannot be used throws, while an unreadable picked style fails the generation
// through the driver.
QCoro::Task<> ArtMergeBloc::initGenerateConfig(Json &map)
{
    const Lifeline alive = lifeline();
    // A copy, because the user may choose another style during the waits below; the prompt and the
    // address sent must belong to the same picture.
    const PicItem style = *artState().styleItem;
    LogX::d(QStringLiteral("风格额外配置 ====》 ") + QString::fromStdString(style.extraData.dump()));
    if (style.picked) {
        // The picked file may have changed on disk since the pick: one the program no longer
        // reads whole is never sent as it is, and the user learns why nothing was made.
        auto checking =
            FutureResult::take(QtConcurrent::run([path = style.img] { return ArtFusionUtils::readsAsPickedStyle(path); }));
        const bool reads = co_await checking;
        if (!alive)
            co_return;
        if (!reads) {
            LogX::w(QStringLiteral("自定义风格图片已无法读取：") + style.img);
            driver().fail(driver().current(), text("custom_style_changed"),
                          QStringLiteral("fail msg-") + AIOperateKeyExtension::name(operation())
                              + QStringLiteral("-custom style unreadable"));
            co_return;
        }
    }
    const Params params = state().params;
    PSConfig config = *state().psConfig;
    const QString expanded = params.outputFolder + params.extend_ori_file_name;
    // value() gives 0 for a missing entry, so a short size list reaches the size check below
    // instead of reading out of range.
    const QSizeF source(config.size_ai.value(0), config.size_ai.value(1));
    const std::optional<QSizeF> aiSize = AIUtils::adapterAISizeOther(source);
    if (!aiSize)
        throw std::runtime_error("the export has no usable size");
    // Reads map["img"] while it still names the original export; it is overwritten further down.
    auto widening = AIUtils::expendImageFromFile(QString::fromStdString(map["img"].get<std::string>()), source, *aiSize,
                                                 expanded);
    const bool widened = co_await widening;
    if (!alive)
        co_return;
    if (!widened)
        throw std::runtime_error("the export could not be widened");
    config.size_expend = {aiSize->width(), aiSize->height()};
    // The crop after the generation reads the state's geometry; the file keeps it with the folder.
    current().psConfig = config;
    // The configuration is written whether or not there is a Photoshop client.
    if (m_a.ps)
        m_a.ps->saveConfig(params.outputFolder + params.config_file_name, config);
    else
        ExportFolder::saveConfig(params.outputFolder + params.config_file_name, config);

    const ArtStyleManager &styles = *m_a.styles;
    map["img"] = expanded.toStdString();
    const Json &extra = style.extraData;
    // Both checks are needed: operator[] on a const Json is undefined for an absent key, and get()
    // throws on a value that is not a string. Either case sends an empty prompt.
    map["prompt"] = extra.is_object() && extra.contains("prompt") && extra["prompt"].is_string()
        ? extra["prompt"].get<std::string>()
        : std::string();
    // The scale is turned round: a detail of 255 sends 0, and a detail of 1 sends 254, so more
    // detail means a lower threshold.
    map["threshold_b"] = 255 - styles.detail;
    // An unset weight is sent as JSON null, not left out.
    map["weight"] = styles.weight ? Json(*styles.weight) : Json();
    map["module"] = ArtFusionModels::module(styles.fusionModel).toStdString();
    map["img1"] = styles.styleUrl(style).toStdString();
    // Whole pixels: the cloud machine refuses a size written as 512.0.
    map["w"] = qRound(aiSize->width());
    map["h"] = qRound(aiSize->height());
}

// Cuts an address down to its bare file name: "mix_style/ink.v2.png?v=3" loses the query, then the
// folders, then everything from the first dot, which leaves "ink". Without a slash lastIndexOf()
// gives -1, so mid(0) keeps the whole name. A picked file is logged under a fixed word, not its
// own name.
QString ArtMergeBloc::styleLogName(const PicItem &style)
{
    if (style.picked)
        return QStringLiteral("custom_style");
    QString name = style.img.section(QLatin1Char('?'), 0, 0);
    name = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
    return name.section(QLatin1Char('.'), 0, 0);
}

void ArtMergeBloc::onGenerateSuc()
{
    const Params &params = state().params;
    // An error while logging is caught here so that the history entry below is still made.
    try {
        const QString text = QStringLiteral("success msg-") + AIOperateKeyExtension::name(params.type)
            + QStringLiteral("-pid-") + styleLogName(*artState().styleItem);
        if (m_a.cycle.channel)
            m_a.cycle.channel->sendAliLog(QStringLiteral("generate"), text);
    } catch (const std::exception &error) {
        LogX::e(QStringLiteral("e =======> ") + QString::fromUtf8(error.what()));
    }
    ImageListItem item;
    item.pid = params.pid;
    item.params = params;
    // Carries the size_expend that initGenerateConfig() put into the state.
    item.psConfig = state().psConfig.value_or(PSConfig());
    item.isHover = false;
    if (!m_a.styles->insertHistory(item))
        LogX::w(QStringLiteral("融合记录保存失败：") + item.pid);
    sendEvent(RefreshPanelEvent{});
}

QCoro::Task<bool> ArtMergeBloc::beforeClose()
{
    if (m_a.styles->dialogOpen) {
        // The dialog goes without writing the engine configuration; the window stays.
        if (m_a.closeTopDialog)
            m_a.closeTopDialog();
        // Cleared here so that the next close request goes on to the base class and can close the
        // window.
        m_a.styles->dialogOpen = false;
        co_return false;
    }
    auto asking = BaseAIBloc::beforeClose();
    co_return co_await asking;
}

// One insertion at a time: m_inserting is set before the first wait and cleared after the settling
// pause, so a second request in between gets a toast and sends nothing.
QCoro::Task<> ArtMergeBloc::onDoInsertPsEvents(Params params)
{
    if (m_inserting) {
        m_a.cycle.dialogs->centerToast(insertingText);
        co_return;
    }
    if (!m_a.ps)
        co_return;
    const Lifeline alive = lifeline();
    m_inserting = true;
    PSCmdEntity command;
    command.cmd = EnumPSCmd::pushImage;
    command.params = std::move(params);
    // Held in locals so that the command and its log entry can finish even if the bloc is
    // destroyed meanwhile.
    const std::shared_ptr<PSClient> ps = m_a.ps;
    const std::shared_ptr<IUsageLogSink> ownLog = m_a.cycle.ownLog;
    auto inserting = ps->doCommand(command);
    const PSClient::Outcome outcome = co_await inserting;
    auto settling = TimerService::instance().sleep(insertSettleMs);
    co_await settling;
    // Without a response nothing is logged and the window stays. Code 1 is success; any other code
    // is logged with its message.
    if (const std::optional<PSCmdResponseEntity> &response = outcome.response) {
        if (response->code == 1) {
            if (ownLog)
                ownLog->send(QStringLiteral("insert"), QStringLiteral("success"));
            // Photoshop comes to the front: the user sees the new layer there.
            if (alive) {
                if (const std::shared_ptr<IWindowHandle> window = state().windowController)
                    window->minimize();
            }
        } else if (ownLog) {
            ownLog->send(QStringLiteral("insert"), QStringLiteral("fail-msg-") + response->msg);
        }
    }
    sendEvent(RefreshPanelEvent{});
    if (!alive)
        co_return;
    refresh();
    m_inserting = false;
}

// Takes the suffix from the last path part, so a dot in a folder name does not count:
// "a.b/result.png" gives ".png", "a.b/result" gives none.
QString ArtMergeBloc::suggestedName(const QString &source, quint32 number)
{
    const QString last = source.section(QLatin1Char('/'), -1);
    const qsizetype dot = last.lastIndexOf(QLatin1Char('.'));
    return QStringLiteral("pixvane_") + QString::number(number) + (dot < 0 ? QString() : last.mid(dot));
}

// Asks for a target, then copies the result there, telling the user and the usage log how it
// ended. If the window goes away during a wait, nothing more is reported.
QCoro::Task<> ArtMergeBloc::download(ImageListItem item)
{
    const Lifeline alive = lifeline();
    const QString source = item.params.outputFolder + item.params.ai_file_name;
    // bounded() excludes its limit, so the number runs from 0 to 2147483647.
    const quint32 number = m_a.randomNumber ? m_a.randomNumber() : QRandomGenerator::global()->bounded(1u << 31);
    const std::shared_ptr<ISavePathChooser> chooser = m_a.savePaths;
    const std::shared_ptr<GrpcWindowChannel> channel = m_a.cycle.channel;
    const std::shared_ptr<IAIToolDialogs> dialogs = m_a.cycle.dialogs;
    const auto usage = [channel](const QString &value) {
        if (channel)
            channel->sendAliLog(QStringLiteral("save_pic"), value);
    };
    if (!chooser)
        co_return;
    auto choosing = chooser->choose(suggestedName(source, number));
    const std::optional<QString> path = co_await choosing;
    if (!alive)
        co_return;
    // A cancelled choice has its own toast but is logged as "fail", like a failed copy.
    if (!path || path->isEmpty()) {
        dialogs->toast(text("save_pic_cancel"));
        usage(QStringLiteral("fail"));
        co_return;
    }
    // Success is told only once the copy is on disk: a result that is gone or a folder that
    // cannot be written is reported as failed.
    QFuture<bool> copying = QtConcurrent::run([source, target = *path] { return FileCopy::replacing(source, target); });
    const bool written = co_await copying;
    if (!alive)
        co_return;
    if (!written) {
        LogX::w(QStringLiteral("保存图片失败：") + *path);
        dialogs->toast(text("save_pic_fail"));
        usage(QStringLiteral("fail"));
        co_return;
    }
    usage(QStringLiteral("success"));
    dialogs->toast(text("save_pic_succ"));
}
