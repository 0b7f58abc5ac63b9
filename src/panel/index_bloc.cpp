// The generation panel's logic: its engine, operation, prompt and size settings, its windows and hot keys.
#include "panel/index_bloc.h"

#include "core/error_guard.h"
#include "core/json_reader.h"
#include "core/lang_key.h"
#include "core/log_x.h"
#include "core/sp.h"
#include "core/sp_keys.h"
#include "engine/abs_ai_engine.h"
#include "engine/ai_engine_manager.h"
#include "engine/ai_factory.h"
#include "engine/ai_machine_events.h"
#include "engine/ai_panel_manager.h"
#include "engine/engine_connection_test.h"
#include "engine/generation_host.h"
#include "fleet/enum_window.h"
#include "model/global_const.h"
#include "model/prompt_util.h"
#include "net/cancel_token.h"
#include "panel/generation_rules.h"
#include "panel/panel_generation_flow.h"
#include "panel/panel_ports.h"
#include "photoshop/i_usage_log_sink.h"

namespace {

QString numberText(int value)
{
    return QString::number(value);
}

// The width and height of the preference "last_width_height": two positive integers joined by
// "_". Anything else (a damaged or hand-edited value) gives 512 x 512.
std::pair<int, int> parseWidthHeight(const QString &stored)
{
    // "640_960" gives 640 x 960. "640", "640_960_1", "0_960" and "a_960" all give the default: one
    // bad side discards the other too, so a half-read size is never used.
    const QStringList parts = stored.split(QLatin1Char('_'));
    if (parts.size() == 2) {
        bool okWidth = false;
        bool okHeight = false;
        const int width = parts[0].toInt(&okWidth);
        const int height = parts[1].toInt(&okHeight);
        if (okWidth && okHeight && width > 0 && height > 0)
            return {width, height};
    }
    return {512, 512};
}

} // namespace

// What the generation driver reports goes to this page.
class IndexBloc::Host : public IGenerationHost {
public:
    explicit Host(IndexBloc *bloc)
        : m_bloc(bloc)
    {
    }
    void refresh() override { m_bloc->refresh(); }
    void addResult(std::shared_ptr<ImageListItem> item) override { m_bloc->insertToPreviewList(std::move(item)); }
    void usage(const QString &event, const QString &text) override
    {
        if (m_bloc->m_c.usage)
            m_bloc->m_c.usage->send(event, text);
    }
    void toast(const QString &text) override { m_bloc->m_c.dialogs->toast(text); }
    void showAIFailDialog() override { m_bloc->m_c.dialogs->showAIFailDialog(); }
    void showNoControlNetDialog() override { m_bloc->m_c.dialogs->showNoControlNetDialog(); }
    void showUploadFailDialog() override { m_bloc->m_c.dialogs->showUploadFailDialog(); }
    void showNoticeDialog(const QString &text) override { m_bloc->m_c.dialogs->showNoticeDialog(text); }

private:
    // Not owned. The driver shares ownership of the host, so the host may exist as long as the
    // driver does, but this pointer is valid only while the bloc lives.
    IndexBloc *m_bloc;
};

IndexBloc::IndexBloc(Collaborators collaborators)
    : BaseBloc<IndexState>(std::make_unique<IndexState>())
    , m_c(std::move(collaborators))
    , m_host(std::make_shared<Host>(this))
{
    // Before the view reads the results: the page is made anew at every login.
    forgetOtherAccountsResults();
    GenerationDriver::Collaborators driver;
    driver.holder = m_c.holder;
    // Read at each call and not captured once, so the driver sees the engine that is selected at
    // that moment.
    driver.engine = [this] { return state().aiEngine; };
    driver.host = m_host;
    driver.remover = m_c.remover;
    driver.ps = m_c.ps;
    driver.storage = m_c.storage;
    driver.lang = m_c.lang;
    // m_flow does not exist yet when this lambda is made. It may be called only after the
    // constructor has created the flow below.
    driver.lastOperate = [this] { return SP::getString(QString::fromLatin1(SpKeys::lastAiOperate), m_flow->opName()); };
    m_driver = std::make_unique<GenerationDriver>(std::move(driver));
    // The flow keeps working with the driver, so the driver must be created first.
    m_flow = std::make_unique<PanelGenerationFlow>(*this, m_c, *m_driver, [this]() -> IndexState & { return current(); });

    // Events registered with on() are added to this object by its view or by its own methods.
    // Those given to registerEvent() further down are announced to the whole window and mostly end
    // in a refresh.
    on<IndexInitEvent>([this](const IndexInitEvent &event) { return init(event.reason); });
    on<IndexRefreshEvent>([this](const IndexRefreshEvent &) { emitClone(); });
    on<AICreateEvent>([this](const AICreateEvent &) { return m_flow->create(); });
    on<AICreateAgainEvent>([this](const AICreateAgainEvent &) { return m_flow->createAgain(); });
    on<IndexAdvancedEvent>([this](const IndexAdvancedEvent &) { advanced(); });
    on<RefreshSizeEvent>([this](const RefreshSizeEvent &) { refreshSize(); });
    on<CancelAITaskEvent>([this](const CancelAITaskEvent &) { m_driver->cancel(); });
    on<ChangeAIOperationEvent>([this](const ChangeAIOperationEvent &event) { changeAIOperation(event.label); });
    on<ChangeAmplifyEvent>([this](const ChangeAmplifyEvent &event) { changeAmplify(event.factor); });
    on<PromptDialogEvent>([this](const PromptDialogEvent &) { onPromptDialog(); });

    registerEvent<UpdateLang>([this](const UpdateLang &) { refresh(); });
    registerEvent<InsertIntoPSEvent>([this](const InsertIntoPSEvent &) { refresh(); });
    registerEvent<TimerRefresh>([this](const TimerRefresh &) { refresh(); });
    registerEvent<OnFocusEvent>([this](const OnFocusEvent &event) {
        // Only gaining the focus starts a connection test; losing it does nothing.
        if (event.isResume)
            ErrorGuard::spawn("panel focus", [this]() { return checkConnectionOnFocus(QStringLiteral("focus")); });
    });
    registerEvent<MacPsFocusEvent>([this](const MacPsFocusEvent &event) { handleMacPSFocusEvent(event.text); });
    registerEvent<OnMultiWindowEvent>([this](const OnMultiWindowEvent &event) {
        // The event is captured by value because the coroutine can go on after this callback, and
        // the reference it was given, have ended.
        ErrorGuard::spawn("panel window message", [this, event]() { return handleWindowEvent(event); });
    });
    registerEvent<OnHotkeyEvent>([this](const OnHotkeyEvent &event) { handleHotkeyEvent(event.action); });
}

IndexBloc::~IndexBloc()
{
    close();
    // The registered handlers capture `this`, so none may remain once the object is gone.
    unregisterAllEvents();
}

// The holder outlives the page, so it remembers whose results it keeps. If account A is followed
// by A again, results and prompts stay; if B follows, they are cleared before B's page shows them.
// With no owner recorded yet nothing is cleared, and the current account becomes the owner.
// Without an account lookup the whole step is skipped.
void IndexBloc::forgetOtherAccountsResults()
{
    if (!m_c.accountId)
        return;
    const QString account = m_c.accountId();
    AIPanelManager &holder = *m_c.holder;
    if (holder.resultsOwner && *holder.resultsOwner != account) {
        holder.imgList.clear();
        holder.aiParams.prompt.clear();
        holder.aiParams.negativePrompt.clear();
        holder.showGenAgain = false;
    }
    holder.resultsOwner = account;
}

void IndexBloc::refresh()
{
    add(IndexRefreshEvent{});
}

// Runs at the start and again when another window reports an engine change. The page counts as
// ready before the connection test begins, so the panel is usable while the test is still running,
// with the connection shown as connecting. The lists and the Photoshop installations are loaded
// only after the test has ended.
QCoro::Task<> IndexBloc::init(QString reason)
{
    const Lifeline alive = lifeline();
    current().viewStat = ViewStat::INITED;
    current().connState = AIConnState::connecting;
    const auto [width, height] = parseWidthHeight(
        SP::getString(QString::fromLatin1(SpKeys::lastWidthHeight), defaultWidthHeight));
    AIParamsEntity &params = m_c.holder->aiParams;
    params.width = width;
    params.height = height;
    current().promptEditCtrl->setText(params.prompt);
    current().negativePromptEditCtrl->setText(params.negativePrompt);
    // Fills the two size fields and, through refresh(), also publishes the state values set above.
    add(RefreshSizeEvent{});
    co_await checkConnectionOnFocus(std::move(reason));
    if (!alive)
        co_return;
    if (m_c.lists) {
        ErrorGuard::spawn("forbidden words", [lists = m_c.lists]() { return lists->reloadForbiddenWords(); });
        // This runs on after init() has returned, so it holds its own reference to the lists and
        // tests the lifeline before it writes the hint.
        ErrorGuard::spawn("hotkeys", [this, alive, lists = m_c.lists]() -> QCoro::Task<> {
            const QString hint = co_await lists->reloadHotkeys();
            if (!alive)
                co_return;
            current().promptHotkeyHint = hint;
            refresh();
        });
    }
    if (m_c.photoshop)
        ErrorGuard::spawn("Photoshop installations", [gate = m_c.photoshop]() { return gate->reload(); });
}

// Shared by init() and the focus handler; `reason` tells the engine sink which of them asked. The
// test works on the state's connection fields through an accessor tied to the lifeline, and the
// outcome is read back from connState after the wait.
QCoro::Task<> IndexBloc::checkConnectionOnFocus(QString reason)
{
    const Lifeline alive = lifeline();
    auto testing = EngineConnectionTest::onFocus(
        m_c.engines, m_c.factory,
        EngineConnectionTest::fieldsOf<IndexState>(alive, [this]() -> IndexState & { return current(); }), *m_driver,
        EngineConnectionTest::RunEnding::plainFailure, [this, reason](const std::optional<AIEngineItemEntity> &entry) {
            if (m_c.engineSink)
                m_c.engineSink->engineTaken(reason, entry);
        });
    const EngineConnectionTest::Verdict verdict = co_await testing;
    if (!alive)
        co_return;
    if (m_c.engineSink)
        m_c.engineSink->engineTested(reason, current().connState == AIConnState::connected);
    // The sink has been told by now. With this outcome there is neither a run to cancel nor a
    // state to publish.
    if (verdict.outcome == EngineConnectionTest::Outcome::none)
        co_return;
    // A verdict that ends the run goes through the same event as the user's own cancel, so both
    // take one path through the driver.
    if (verdict.endsRun)
        add(CancelAITaskEvent{});
    refresh();
}

std::shared_ptr<AbsAIEngine> IndexBloc::runningEngine() const
{
    // The engine a run was started with comes before the selected one, because the selection can
    // change while the run goes on. Null if there is neither.
    if (std::shared_ptr<AbsAIEngine> engine = m_driver->runningEngine())
        return engine;
    return state().aiEngine;
}

QCoro::Task<> IndexBloc::handleWindowEvent(OnMultiWindowEvent event)
{
    const Lifeline alive = lifeline();
    if (event.method == QLatin1String("refresh_engine_connect")) {
        // Repeats the whole start-up with the method name as its reason, so the stored size is
        // read again as well.
        add(IndexInitEvent{event.method});
    } else if (event.method == QLatin1String("advanced_changed")) {
        // The offer to generate again belongs to the settings of the last run, so it is withdrawn
        // whenever one of them changes. changeAmplify() and setPsNotRect() follow the same rule.
        m_c.holder->showGenAgain = false;
        m_flow->storeLastOperate();
        refresh();
    } else if (event.method == QLatin1String("refresh_prompt")) {
        // The arguments arrive either as an object or as a text holding one, and a text is parsed
        // first. Only an answer with openFrom 1 is taken, the mark onPromptDialog() sends along
        // when it opens the window; a missing mark reads as null and is dropped.
        Json args = event.arguments.value_or(Json());
        if (args.is_string())
            args = JsonReader::readText(args.get_ref<const std::string &>()).value;
        if (!args.is_object() || args.value("openFrom", Json()) != Json(1))
            co_return;
        auto words = [&args](const char *key) {
            QList<PromptWordListItem> list;
            // A key that is missing or holds no array gives an empty list, which then clears that
            // prompt.
            const Json array = args.value(key, Json::array());
            if (array.is_array())
                for (const Json &item : array)
                    list.append(PromptWordListItem::fromJson(item));
            return list;
        };
        // The prompt exists three times: as words in the state, as text in the holder and in the
        // edit field. All three are set here together, words first, since the text is made from
        // them.
        current().promptArr = words("promptArr");
        current().negativePromptArr = words("negativePromptArr");
        m_c.holder->aiParams.prompt = PromptUtil::promptArrToStr(current().promptArr);
        m_c.holder->aiParams.negativePrompt = PromptUtil::promptArrToStr(current().negativePromptArr);
        current().promptEditCtrl->setText(m_c.holder->aiParams.prompt);
        current().negativePromptEditCtrl->setText(m_c.holder->aiParams.negativePrompt);
        refresh();
    } else if (event.method == QLatin1String("hotkey_update")) {
        m_c.dialogs->toast(QStringLiteral("保存成功"));
        if (m_c.lists) {
            // A local reference keeps the lists alive during the wait, even if this object is
            // destroyed meanwhile.
            const std::shared_ptr<IPanelLists> lists = m_c.lists;
            const QString hint = co_await lists->reloadHotkeys();
            if (!alive)
                co_return;
            current().promptHotkeyHint = hint;
        }
        refresh();
    }
}

void IndexBloc::handleHotkeyEvent(HotKeyEnum action)
{
    // The event carries the translated label, which changeAIOperation() matches back to its key.
    // Both directions must therefore use the same language lookup.
    auto operation = [this](AIOperateKey key) {
        add(ChangeAIOperationEvent{AIOperateKeyExtension::value(key, m_c.lang)});
    };
    const AIOperateKey current = m_c.holder->aiParams.operateKey;
    switch (action) {
    case HotKeyEnum::text2pic:
        return operation(AIOperateKey::text_to_pic);
    case HotKeyEnum::similarity_graph:
        return operation(AIOperateKey::similarity_graph);
    case HotKeyEnum::repaint:
        return operation(AIOperateKey::repaint);
    case HotKeyEnum::line_draft_coloring:
        return operation(AIOperateKey::line_draft_coloring);
    case HotKeyEnum::non_destructive:
        return operation(AIOperateKey::non_destructive);
    case HotKeyEnum::expand_pic:
        return operation(AIOperateKey::expand_pic);
    case HotKeyEnum::art_fusion:
        return operation(AIOperateKey::art_fusion);
    case HotKeyEnum::fix_hd:
        return operation(AIOperateKey::fix_hd);
    case HotKeyEnum::focus_pixvane:
        if (!m_c.windows->isMinimized())
            m_c.windows->minimize();
        else if (!m_c.windows->hasFocus())
            m_c.windows->focus();
        return;
    case HotKeyEnum::close_dialog:
        return;
    case HotKeyEnum::prompt_generator:
        // Tool operations take no prompt, so the key has no effect for them.
        if (!GenerationRules::isToolOperation(current))
            add(PromptDialogEvent{});
        return;
    case HotKeyEnum::generate:
        // While Photoshop is still being checked, the key shows a notice and no run starts.
        if (m_c.holder->checkPsState)
            m_c.dialogs->toast(QStringLiteral("Photoshop检测中"));
        else
            add(AICreateEvent{});
        return;
    case HotKeyEnum::advanced:
        if (current == AIOperateKey::text_to_pic || current == AIOperateKey::repaint
            || current == AIOperateKey::similarity_graph || current == AIOperateKey::line_draft_coloring)
            openAdvancedWindow();
        return;
    case HotKeyEnum::engine_list:
        m_c.windows->open(EnumWindow::AI_ENGINE_LIST, std::nullopt);
        return;
    }
}

void IndexBloc::handleMacPSFocusEvent(const QString &text)
{
    const Json map = JsonReader::readText(text.toUtf8()).value;
    // Input that is not an object, or whose "stat" is missing or no integer, becomes -1 and falls
    // through to the default case, which changes nothing. {"stat":1} keeps the window on top and
    // {"stat":0} ends that.
    const Json stat = map.is_object() ? map.value("stat", Json()) : Json();
    const int value = stat.is_number_integer() ? stat.get<int>() : -1;
    LogX::i(QStringLiteral("---mac-焦点状态=") + QString::number(value));
    switch (value) {
    case 0:
        m_c.windows->setAlwaysOnTop(false);
        break;
    case 1:
        m_c.windows->setAlwaysOnTop(true);
        break;
    case 2:
        m_c.windows->minimize();
        break;
    case 3:
        m_c.windows->restore();
        break;
    default:
        break;
    }
}

void IndexBloc::changeAIOperation(const QString &label)
{
    // The operation must not change under a running generation, which reads it from the same
    // holder.
    if (m_c.holder->genState != EnumAIState::Normal) {
        m_c.dialogs->toast(QStringLiteral("正在生成中，请稍后再试"));
        return;
    }
    for (AIOperateKey key : GlobalConst::aiOperateList()) {
        if (AIOperateKeyExtension::value(key, m_c.lang) != label)
            continue;
        // Picking the current operation again changes nothing, so the offer to generate again
        // survives it.
        if (key == m_c.holder->aiParams.operateKey)
            return;
        m_c.holder->aiParams.operateKey = key;
        m_c.holder->showGenAgain = false;
        if (m_c.usage)
            m_c.usage->send(QStringLiteral("select"), AIOperateKeyExtension::name(key));
        // With no Photoshop selection the size held is a substitute that depends on the operation,
        // so it is set anew for the one just chosen. A real selection is kept.
        if (!m_c.holder->hasPSRect)
            setPsNotRect();
        add(RefreshSizeEvent{});
        LogX::i(QStringLiteral("AI操作选中： ") + label);
        return;
    }
}

void IndexBloc::setPsNotRect()
{
    const bool textToPic = m_c.holder->aiParams.operateKey == AIOperateKey::text_to_pic;
    // Text to picture needs no selection and gets 512 x 512 to work with. The other operations get
    // 0 x 0, meaning that nothing is selected.
    m_c.holder->aiParams.selectionSize = textToPic ? QList<int>{512, 512} : QList<int>{0, 0};
    m_c.holder->hasPSRect = false;
    m_c.holder->showGenAgain = false;
    m_flow->storeLastOperate();
}

void IndexBloc::changeAmplify(const QString &text)
{
    // Drops the one-character unit at the end, so "2x" becomes 2. The test for an empty text is
    // needed because chopped() must not be asked to remove more characters than there are.
    const int factor = text.chopped(text.isEmpty() ? 0 : 1).toInt();
    if (factor == m_c.holder->aiParams.upscalingResize)
        return;
    m_c.holder->aiParams.upscalingResize = factor;
    m_c.holder->showGenAgain = false;
    m_flow->storeLastOperate();
    emitClone();
}

void IndexBloc::refreshSize()
{
    const AIParamsEntity &params = m_c.holder->aiParams;
    // Only text to picture that does not follow the selection uses the typed size. Then 640 and
    // 960 are stored as "640_960", the form parseWidthHeight() reads at the next start. In the
    // other cases the fields show "-", while the typed numbers and the stored value stay untouched
    // and reappear later.
    const bool typed = params.operateKey == AIOperateKey::text_to_pic && !params.followSelection;
    if (typed)
        SP::set(QString::fromLatin1(SpKeys::lastWidthHeight), numberText(params.width) + QLatin1Char('_') + numberText(params.height));
    current().widthEditCtrl->setText(typed ? numberText(params.width) : QStringLiteral("-"));
    current().heightEditCtrl->setText(typed ? numberText(params.height) : QStringLiteral("-"));
    refresh();
}

void IndexBloc::openAdvancedWindow()
{
    m_c.windows->open(EnumWindow::AI_SD_ADVANCE, Json::object({{"currentOperate", m_flow->opName().toStdString()}}));
}

void IndexBloc::advanced()
{
    // The connection check runs for every operation, even where its result does not matter: a tool
    // operation needs a connection to open the window, the others open it regardless.
    const bool connected = m_flow->checkConnected();
    if (connected || !GenerationRules::isToolOperation(m_c.holder->aiParams.operateKey))
        openAdvancedWindow();
}

void IndexBloc::onPromptDialog()
{
    const AIParamsEntity &params = m_c.holder->aiParams;
    // The prompt text is the source here. It is split into words again at each opening, with the
    // previous words handed in as well, so edits typed since then are included.
    current().promptArr = PromptUtil::promptStrToArr(params.prompt, current().promptArr);
    current().negativePromptArr = PromptUtil::promptStrToArr(params.negativePrompt, current().negativePromptArr);
    auto toJson = [](const QList<PromptWordListItem> &words) {
        Json list = Json::array();
        for (const PromptWordListItem &word : words)
            list.push_back(word.toJson());
        return list;
    };
    Json args = Json::object();
    args["isNegative"] = params.promptType != PromptType::prompt;
    args["promptArr"] = toJson(current().promptArr);
    args["negativePromptArr"] = toJson(current().negativePromptArr);
    // Marks the request as this panel's; handleWindowEvent() ignores an answer that lacks the
    // mark.
    args["openFrom"] = 1;
    m_c.windows->open(EnumWindow::PROMPT_WORD, args);
}

void IndexBloc::insertToPreviewList(std::shared_ptr<ImageListItem> item)
{
    if (!item)
        return;
    // The newest result goes first. The tile's delete action relies on this order to recognise the
    // latest one.
    m_c.holder->imgList.insert(0, std::move(item));
    refresh();
}

#include "moc_index_bloc.cpp"
