#include "toolwin/base_ai_bloc.h"

#include "core/error_guard.h"
#include "core/i18n.h"
#include "core/json.h"
#include "core/log_x.h"
#include "core/timer_service.h"
#include "engine/abs_ai_engine.h"
#include "engine/ai_engine_manager.h"
#include "engine/ai_factory.h"
#include "engine/ai_panel_manager.h"
#include "engine/engine_connection_test.h"
#include "engine/generation_host.h"
#include "model/export_folder.h"
#include "model/global_const.h"
#include "model/image_list_item.h"
#include "net/assets_cloud_storage.h"
#include "net/cancel_token.h"
#include "photoshop/grpc_window_channel.h"
#include "photoshop/i_usage_log_sink.h"
#include "toolwin/ai_tool_view_rules.h"
#include "toolwin/i_ai_tool_dialogs.h"

#include <QList>
#include <QPromise>

#include <qcoro/qcorofuture.h>

#include <exception>
#include <stdexcept>
#include <utility>

// The window's engine calls on their way (a web request, a task's submission) and the waits of a
// closing window for them. A call that ends opens every wait once none is left on its way.
struct BaseAIBloc::EngineCalls {
    int onTheirWay = 0;
    QList<std::shared_ptr<QPromise<void>>> waits;

    // Counts a call on its way until the answer is let go.
    static std::shared_ptr<void> begin(const std::shared_ptr<EngineCalls> &calls)
    {
        ++calls->onTheirWay;
        return std::shared_ptr<void>(nullptr, [calls](void *) {
            if (--calls->onTheirWay > 0)
                return;
            for (const std::shared_ptr<QPromise<void>> &wait : std::exchange(calls->waits, {}))
                wait->finish();
        });
    }

    // Completes once no call is on its way, or after `limitMs` on the window's clock.
    static QCoro::Task<> back(std::shared_ptr<EngineCalls> calls, int limitMs)
    {
        if (calls->onTheirWay == 0)
            co_return;
        auto wait = std::make_shared<QPromise<void>>();
        wait->start();
        calls->waits.append(wait);
        const std::unique_ptr<TimerHandle> limit = TimerService::instance().start(limitMs, false, [wait] {
            LogX::w(QStringLiteral("关闭窗口：引擎请求仍未返回"));
            wait->finish();
        });
        co_await wait->future();
    }
};


// What the generation driver reports goes to this window: its redraw, its result item, the main
// window's usage log or its own, and its notices.
class BaseAIBloc::Host : public IGenerationHost {
public:
    explicit Host(BaseAIBloc *bloc)
        : m_bloc(bloc)
    {
    }
    void refresh() override { m_bloc->refresh(); }
    void addResult(std::shared_ptr<ImageListItem> item) override
    {
        m_bloc->m_resultFolder = item->params.outputFolder;
        m_bloc->current().resItem = std::move(item);
    }
    void usage(const QString &event, const QString &text) override
    {
        if (m_bloc->m_c.channel)
            m_bloc->m_c.channel->sendAliLog(event, text);
    }
    void routedUsage(UsageRoute route, const QString &event, const QString &text) override
    {
        if (route == UsageRoute::mainWindow)
            usage(event, text);
        else if (m_bloc->m_c.ownLog)
            m_bloc->m_c.ownLog->send(event, text);
    }
    void toast(const QString &text) override { m_bloc->m_c.dialogs->centerToast(text); }
    void showAIFailDialog() override { m_bloc->m_c.dialogs->showAIFailDialog(); }
    void showNoControlNetDialog() override { m_bloc->m_c.dialogs->showNoControlNetDialog(); }
    void showUploadFailDialog() override { m_bloc->m_c.dialogs->showUploadFailDialog(); }
    void showNoticeDialog(const QString &text) override { m_bloc->m_c.dialogs->centerToast(text); }
    void ending(bool success) override
    {
        if (success) {
            m_bloc->onGenerateSuc();
            return;
        }
        // The item of a task that ended without its picture goes; a finished result stays (a
        // failed connection test ends nothing that runs).
        std::shared_ptr<ImageListItem> &item = m_bloc->current().resItem;
        if (item && item->params.outputFolder != m_bloc->m_resultFolder)
            item.reset();
    }
    void submitted(std::shared_ptr<ImageListItem> item) override { m_bloc->current().resItem = std::move(item); }
    void dismissCancelQuestion() override { m_bloc->m_c.dialogs->dismissCancelQuestion(); }

private:
    BaseAIBloc *m_bloc;
};

BaseAIBloc::BaseAIBloc(std::unique_ptr<BaseAIState> initial, Collaborators collaborators)
    : BaseWindowBloc<BaseAIState>(std::move(initial))
    , m_c(std::move(collaborators))
    , m_host(std::make_shared<Host>(this))
    , m_engineCalls(std::make_shared<EngineCalls>())
{
    GenerationDriver::Collaborators driver;
    driver.holder = m_c.holder;
    driver.engine = [this] { return state().aiEngine; };
    driver.host = m_host;
    driver.remover = m_c.remover;
    driver.lang = m_c.lang;
    driver.profile = GenerationDriver::Profile::toolWindow();
    m_driver = std::make_unique<GenerationDriver>(std::move(driver));

    LanguageReloader reload;
    if (const std::shared_ptr<I18N> texts = m_c.texts) {
        reload = [texts](const QString &lang) {
            ErrorGuard::spawn("change_lang", [texts, lang]() { return texts->reloadLang(lang); });
        };
    }
    enableToolWindowRules(m_c.windowId, m_c.channel, std::move(reload));
    setCloseHook([this] { return beforeClose(); });

    on<BaseAICreateEvent>([this](const BaseAICreateEvent &event) { return baseAICreateEvent(event.isAgain); });
    on<BaseCancelAITaskEvent>([this](const BaseCancelAITaskEvent &) { baseCancelAITask(); });
    registerEvent<OnFocusEvent>([this](const OnFocusEvent &event) {
        if (event.isResume)
            ErrorGuard::spawn("tool window focus", [this]() { return checkConnectionOnFocus(); });
    });
    registerEvent<HotkeyGenerate>([this](const HotkeyGenerate &) { onDoTaskAgain(false); });
    // Shown from the next refresh on, at the latest with the next poll.
    registerEvent<TimerRefresh>([this](const TimerRefresh &) {
        LogX::d(QStringLiteral("TimerRefresh 生成时间过长"));
        current().longTimeTip = true;
    });
    // The reload ends by posting UpdateLang; the page redraws with the new tables then.
    registerEvent<UpdateLang>([this](const UpdateLang &) { refresh(); });
}

BaseAIBloc::~BaseAIBloc()
{
    close();
    unregisterAllEvents();
}

QString BaseAIBloc::text(const char *langKey) const
{
    return m_c.lang ? m_c.lang(QString::fromLatin1(langKey)) : QString::fromLatin1(langKey);
}

void BaseAIBloc::close()
{
    m_driver->stopTimers();
    // Nobody waits for the verdict of an engine test once the window closes. A generation's
    // requests are left to the close's question (beforeClose), which ends them as the user says.
    if (const std::shared_ptr<CancelToken> test = state().connCancelToken)
        test->cancel(QStringLiteral("the window closed"));
    BaseWindowBloc<BaseAIState>::close();
}

QCoro::Task<bool> BaseAIBloc::checkEnv()
{
    co_return true;
}

bool BaseAIBloc::needCopyFolder(EnumAIState previous) const
{
    return previous == EnumAIState::PushImage;
}

QCoro::Task<> BaseAIBloc::preparedGenerate(bool)
{
    co_return;
}

QCoro::Task<> BaseAIBloc::initGenerateConfig(Json &)
{
    co_return;
}

void BaseAIBloc::onGenerateSuc() {}

void BaseAIBloc::onDoTaskAgain(bool isAgain)
{
    if (m_c.holder->isStateGenerating()) {
        m_c.dialogs->toast(text("other_doing"));
        return;
    }
    if (isAgain && m_c.channel)
        m_c.channel->sendAliLog(QStringLiteral("generate_again"),
                                QStringLiteral("type - ") + AIOperateKeyExtension::name(m_c.operation));
    add(BaseAICreateEvent{{}, isAgain});
}

void BaseAIBloc::onCancelTask()
{
    add(BaseCancelAITaskEvent{});
}

void BaseAIBloc::startLoading()
{
    m_driver->refreshStateProgress(EnumAIState::Uploading, 0);
}

QCoro::Task<> BaseAIBloc::baseAICreateEvent(bool isAgain)
{
    const Lifeline alive = lifeline();
    const bool ready = co_await checkEnv();
    if (!alive || !ready)
        co_return;
    // A folder that holds a finished result is never written again, whatever happened since (a
    // failed connection test cancels into Normal, a copy may have failed): the state alone would
    // forget it.
    const bool holdsResult = !m_resultFolder.isEmpty() && state().params.outputFolder == m_resultFolder;
    const EnumAIState previous = holdsResult ? EnumAIState::PushImage : m_c.holder->genState;
    current().longTimeTip = false;
    current().resItem.reset();
    // The run begins with the loading state, so a cancel while a hook waits ends it.
    const std::shared_ptr<GenerationDriver::Run> run = m_driver->begin();
    startLoading();
    try {
        co_await generate(run, isAgain, previous);
    } catch (const std::exception &error) {
        if (!alive)
            co_return;
        // A hook or the folder copy failed: the run must not go on with files missing.
        LogX::e(QStringLiteral("生成准备失败：") + QString::fromUtf8(error.what()));
        m_driver->fail(run, m_driver->failText(),
                       QStringLiteral("fail msg-") + AIOperateKeyExtension::name(m_c.operation) + QLatin1Char('-')
                           + QString::fromUtf8(error.what()));
    }
    if (alive)
        refresh();
}

QCoro::Task<> BaseAIBloc::generate(std::shared_ptr<GenerationDriver::Run> run, bool isAgain, EnumAIState previous)
{
    const Lifeline alive = lifeline();
    if (needCopyFolder(previous)) {
        if (!state().psConfig)
            throw std::runtime_error("no geometry for the export folder");
        const QString pid = ExportFolder::newGenerationId(state().params.pid);
        const QString folder = ExportFolder::getOutputFolder(pid);
        co_await AssetsCloudStorage::copyFolder(state().params.outputFolder, folder);
        if (!alive)
            co_return;
        // Copies: the finished result keeps its own record and geometry. Taken also after a
        // cancel, so that the next generation works in the copy.
        Params params = Params::fromJson(state().params.toJson());
        params.pid = pid;
        params.outputFolder = folder;
        current().params = params;
        current().psConfig = PSConfig::fromJson(state().psConfig->toJson());
        if (m_driver->isOver(run))
            co_return;
    }
    co_await preparedGenerate(isAgain);
    if (!alive || m_driver->isOver(run))
        co_return;
    current().params.type = m_c.operation;
    Json map = requestMap();
    co_await initGenerateConfig(map);
    if (!alive || m_driver->isOver(run))
        co_return;
    if (!state().psConfig)
        throw std::runtime_error("no geometry for the export folder");
    const std::shared_ptr<AbsAIEngine> engine = state().aiEngine;
    const AIEngineKind kind = engine ? engine->kind() : AIEngineKind::stable_diffusion;
    const std::shared_ptr<void> onItsWay = EngineCalls::begin(m_engineCalls);
    co_await m_driver->drive(run, kind, std::move(map), state().params, *state().psConfig);
}

Json BaseAIBloc::requestMap() const
{
    const Params &params = state().params;
    const QString &folder = params.outputFolder;
    const AIParamsEntity &entity = m_c.holder->aiParams;
    Json map = Json::object();
    map["img"] = (folder + params.origin_file_name).toStdString();
    map["ai"] = (folder + GenerationDriver::tempPrefix + params.ai_file_name).toStdString();
    map["mask"] = (folder + params.mask_file_name).toStdString();
    map["prompt"] = entity.prompt.toStdString();
    map["negative_prompt"] = (entity.negativePrompt + QStringLiteral(", ") + GlobalConst::defaultNegativePrompt).toStdString();
    map["upscaling_resize"] = entity.upscalingResize;
    map["upscaler_1"] = "SwinIR_4x";
    map["resize_mode"] = 0;
    map["folder_id"] = params.pid.toStdString();
    return map;
}

void BaseAIBloc::baseCancelAITask()
{
    m_driver->cancel();
}

QCoro::Task<> BaseAIBloc::askCancelGeneration()
{
    const Lifeline alive = lifeline();
    const std::shared_ptr<IAIToolDialogs> dialogs = m_c.dialogs;
    const bool confirmed = co_await dialogs->askCancelGeneration();
    if (alive && confirmed)
        onCancelTask();
}

void BaseAIBloc::onGenerateTap()
{
    switch (AIToolViewRules::buttonLook(m_c.holder->genState)) {
    case ButtonRules::ButtonLook::active:
        onDoTaskAgain(false);
        return;
    case ButtonRules::ButtonLook::inactive:
        m_c.dialogs->toast(text("obtain_ps_area_tip"));
        return;
    case ButtonRules::ButtonLook::progress:
        ErrorGuard::spawn("cancel question", [this, alive = lifeline()]() -> QCoro::Task<> {
            if (alive)
                co_await askCancelGeneration();
        });
        return;
    }
}

QCoro::Task<bool> BaseAIBloc::beforeClose()
{
    const Lifeline alive = lifeline();
    if (m_c.holder->isStateGenerating()) {
        const std::shared_ptr<IAIToolDialogs> dialogs = m_c.dialogs;
        const bool confirmed = co_await dialogs->askCancelGeneration();
        if (!alive || !confirmed)
            co_return false;
        baseCancelAITask();
    }
    // The process ends with its window. A submission on its way names its task only in its
    // answer, on which the cancelled run deletes it; and every deletion must have gone out.
    co_await EngineCalls::back(m_engineCalls, m_c.closeWaitMs);
    if (!alive)
        co_return false;
    if (const std::shared_ptr<IAITaskRemover> remover = m_c.remover)
        co_await remover->settled();
    co_return bool(alive);
}

std::shared_ptr<AbsAIEngine> BaseAIBloc::runningEngine() const
{
    if (std::shared_ptr<AbsAIEngine> engine = m_driver->runningEngine())
        return engine;
    return state().aiEngine;
}

QCoro::Task<> BaseAIBloc::checkConnectionOnFocus()
{
    const Lifeline alive = lifeline();
    auto testing = EngineConnectionTest::onFocus(
        m_c.engines, m_c.factory,
        EngineConnectionTest::fieldsOf<BaseAIState>(alive, [this]() -> BaseAIState & { return current(); }), *m_driver,
        EngineConnectionTest::RunEnding::anyFailure);
    const EngineConnectionTest::Verdict verdict = co_await testing;
    if (!alive || verdict.outcome == EngineConnectionTest::Outcome::none)
        co_return;
    if (verdict.endsRun)
        add(BaseCancelAITaskEvent{});
    refresh();
}

#include "moc_base_ai_bloc.cpp"
