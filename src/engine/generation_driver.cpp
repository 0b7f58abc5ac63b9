#include "engine/generation_driver.h"

#include "core/error_guard.h"
#include "core/lang_key.h"
#include "core/log_x.h"
#include "core/test_time_utils.h"
#include "core/timer_service.h"
#include "core/utils.h"
#include "engine/abs_ai_engine.h"
#include "engine/ai_panel_manager.h"
#include "engine/ai_utils.h"
#include "engine/engine_picture_io.h"
#include "engine/generation_host.h"
#include "engine/server_engine.h"
#include "model/image_list_item.h"
#include "net/assets_cloud_storage.h"
#include "net/cancel_token.h"
#include "photoshop/ps_client.h"
#include "photoshop/ps_cmd_entity.h"
#include "photoshop/ps_code.h"

#include <exception>
#include <stdexcept>

namespace {

// The wait of a queued task as the log shows it: whole hours when there are any, then minutes.
QString waitText(qint64 seconds, const LangLookup &lang)
{
    const qint64 hours = seconds / 3600;
    const qint64 minutes = std::max<qint64>(1, (seconds % 3600) / 60);
    auto unit = [&lang](LangKey key, qint64 value) {
        const QString pattern = lang ? lang(langKeyName(key)) : QString();
        return pattern.contains(QLatin1String("%s")) ? QString(pattern).replace(QLatin1String("%s"), QString::number(value))
                                                     : QString::number(value) + pattern;
    };
    QString text;
    if (hours >= 1)
        text += unit(LangKey::xxx_hour, hours);
    return text + unit(LangKey::xxx_min, minutes);
}

QString errorText(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

} // namespace

GenerationDriver::Profile GenerationDriver::Profile::mainPanel()
{
    const UsageRoute own = UsageRoute::own;
    Profile profile;
    profile.usage = {
        {UsagePoint::webSuccess, {QStringLiteral("success msg-%1"), own}},
        {UsagePoint::taskSuccess, {QStringLiteral("success msg-%1"), own}},
        {UsagePoint::machineSuccess, {QStringLiteral("success msg-%1"), own}},
        {UsagePoint::webFailed, {QStringLiteral("fail msg-%1-%2"), own}},
        {UsagePoint::webError, {QStringLiteral("fail msg-%1-%2"), own}},
        {UsagePoint::uploadFailed, {QStringLiteral("fail upload_fail"), own}},
        {UsagePoint::cloudRefused, {QStringLiteral("fail msg-server error:%2"), own}},
        {UsagePoint::privateRefused, {QStringLiteral("fail msg-server error"), own}},
        {UsagePoint::submitError, {QStringLiteral("fail other msg-%1-%2"), own}},
        {UsagePoint::cloudTaskFailed, {QStringLiteral("fail aipro msg-%1"), own}},
        {UsagePoint::privateFailed, {QStringLiteral("fail aipro msg-%1"), own}},
        {UsagePoint::machineRefused, {QStringLiteral("fail aipro msg-%1"), own}},
        {UsagePoint::machineFailed, {QStringLiteral("fail aipro msg-%1"), own}},
        {UsagePoint::downloadFailed, {QStringLiteral("fail download msg-%1"), own}},
        {UsagePoint::outputMissing, {QStringLiteral("fail output msg-%1"), own}},
        {UsagePoint::machineCropFailed, {QStringLiteral("fail crop"), own}},
        {UsagePoint::privateCropFailed, {QStringLiteral("fail crop"), own}},
        {UsagePoint::smallCopyFailed, {QStringLiteral("fail crop"), own}},
        {UsagePoint::pollError, {QStringLiteral("fail other msg-%1-%2"), own}},
    };
    return profile;
}

GenerationDriver::Profile GenerationDriver::Profile::toolWindow()
{
    // The window's own log takes the events of the cloud machine; the others go to the main
    // window. A success of the web service or the private server is the window's to record.
    const UsageRoute main = UsageRoute::mainWindow;
    const UsageRoute own = UsageRoute::own;
    Profile profile;
    profile.insertsIntoPhotoshop = false;
    profile.keepsResult = true;
    profile.cloudSmallCopy = false;
    profile.machineIdleSteps = false;
    // The private server's picture is read a second after the poll that reported it finished.
    profile.privateSettleMs = 1000;
    profile.usage = {
        {UsagePoint::machineSuccess, {QStringLiteral("success msg-%1"), own}},
        {UsagePoint::webFailed, {QStringLiteral("fail msg-%1-%2"), main}},
        {UsagePoint::webError, {QStringLiteral("fail msg-%1-%2"), main}},
        {UsagePoint::uploadFailed, {QStringLiteral("fail upload_fail"), main}},
        {UsagePoint::cloudRefused, {QStringLiteral("fail msg-server error:%2"), main}},
        {UsagePoint::submitError, {QStringLiteral("fail msg-%1-%2"), main}},
        {UsagePoint::cloudTaskFailed, {QStringLiteral("fail msg-%1"), main}},
        {UsagePoint::privateFailed, {QStringLiteral("fail msg-%1"), main}},
        {UsagePoint::machineRefused, {QStringLiteral("fail aipro msg-%1"), own}},
        {UsagePoint::machineFailed, {QStringLiteral("fail aipro msg-%1"), own}},
        {UsagePoint::downloadFailed, {QStringLiteral("fail download msg-%1"), own}},
        {UsagePoint::machineCropFailed, {QStringLiteral("fail crop"), own}},
        {UsagePoint::pollError, {QStringLiteral("fail other msg-%1-%2"), main}},
    };
    return profile;
}

GenerationDriver::GenerationDriver(Collaborators collaborators)
    : m_c(std::move(collaborators))
{
}

GenerationDriver::~GenerationDriver()
{
    *m_alive = false;
    m_c.holder->schedulerX.cancel();
    m_c.holder->schedulerAIMachine.cancel();
}

std::shared_ptr<GenerationDriver::Run> GenerationDriver::begin()
{
    m_run = std::make_shared<Run>();
    m_run->id = m_nextId++;
    return m_run;
}

bool GenerationDriver::isOver(const std::shared_ptr<Run> &run) const
{
    return !run || run->finished || run != m_run;
}

std::shared_ptr<AbsAIEngine> GenerationDriver::runningEngine() const
{
    return isOver(m_run) ? nullptr : m_run->engine;
}

bool GenerationDriver::runsOnAnotherEngine(const std::optional<AIEngineItemEntity> &entry) const
{
    const std::shared_ptr<AbsAIEngine> engine = runningEngine();
    return entry && engine && engine->entity().id != entry->id;
}

QString GenerationDriver::text(const char *langKey) const
{
    return m_c.lang ? m_c.lang(QString::fromLatin1(langKey)) : QString::fromLatin1(langKey);
}

QString GenerationDriver::failText() const
{
    return text("tip_ai_create_fail");
}

QString GenerationDriver::opName(const std::shared_ptr<Run> &run) const
{
    return AIOperateKeyExtension::name(run->params.type);
}

void GenerationDriver::refreshStateProgress(EnumAIState state, double progress)
{
    m_c.holder->setGenState(state);
    m_c.holder->genProgress = progress;
    m_c.host->refresh();
}

void GenerationDriver::onGenResult(bool success, const QString &message)
{
    m_c.host->ending(success);
    refreshStateProgress(EnumAIState::Normal, success ? 1 : 0);
    if (message.isEmpty())
        return;
    if (message == failText())
        m_c.host->showAIFailDialog();
    else if (message == text("tip_error_jsx_mode_bitmap"))
        m_c.host->showNoticeDialog(message);
    else
        m_c.host->toast(message);
}

void GenerationDriver::endTimers()
{
    m_cancelToken.reset();
    m_c.holder->schedulerX.cancel();
    m_c.holder->schedulerAIMachine.cancel();
}

void GenerationDriver::fail(const std::shared_ptr<Run> &run, const QString &message, const QString &usageText)
{
    if (isOver(run))
        return;
    run->finished = true;
    endTimers();
    onGenResult(false, message);
    if (!usageText.isEmpty())
        m_c.host->usage(QStringLiteral("generate"), usageText);
    deleteTask(run);
}

void GenerationDriver::report(UsagePoint point, const std::shared_ptr<Run> &run, const QString &detail)
{
    const auto rule = m_c.profile.usage.find(point);
    if (rule == m_c.profile.usage.end())
        return;
    // The detail last: a message that happens to hold "%1" stays as it came.
    QString text = rule->second.text;
    text.replace(QLatin1String("%1"), opName(run)).replace(QLatin1String("%2"), detail);
    m_c.host->routedUsage(rule->second.route, QStringLiteral("generate"), text);
}

void GenerationDriver::failAt(const std::shared_ptr<Run> &run, UsagePoint point, const QString &detail)
{
    if (isOver(run))
        return;
    fail(run, failText(), {});
    report(point, run, detail);
}

void GenerationDriver::deleteTask(const std::shared_ptr<Run> &run)
{
    if (run->taskId.isEmpty() || !m_c.remover)
        return;
    m_c.remover->deleteTask(run->kind, run->taskId);
}

void GenerationDriver::cancel()
{
    // The request in flight ends with the run: left open, it would keep the user's web service
    // busy with a picture nobody waits for.
    if (const std::shared_ptr<CancelToken> token = m_cancelToken)
        token->cancel(QStringLiteral("user cancel"));
    endTimers();
    const std::shared_ptr<Run> run = m_run;
    if (run && !run->finished) {
        run->finished = true;
        run->cancelled = true;
        onGenResult(false);
        deleteTask(run);
        return;
    }
    onGenResult(false);
}

QCoro::Task<> GenerationDriver::drive(std::shared_ptr<Run> run, AIEngineKind kind, Json map, Params params,
                                      PSConfig config)
{
    if (isOver(run))
        co_return;
    run->kind = kind;
    run->engine = m_c.engine ? m_c.engine() : nullptr;
    run->params = std::move(params);
    run->config = std::move(config);
    switch (kind) {
    case AIEngineKind::server:
        co_await reqServerAI(run, std::move(map));
        break;
    case AIEngineKind::private_server:
        co_await reqPrivateAI(run, std::move(map));
        break;
    case AIEngineKind::stable_diffusion:
        co_await reqMyAI(run, std::move(map));
        break;
    }
}

void GenerationDriver::tick(const char *where, std::shared_ptr<Run> run,
                            QCoro::Task<> (GenerationDriver::*poll)(std::shared_ptr<Run>))
{
    if (isOver(run))
        return;
    ErrorGuard::spawn(where, [this, alive = m_alive, run, poll]() -> QCoro::Task<> {
        try {
            co_await (this->*poll)(run);
        } catch (const std::exception &error) {
            // `this` lives as long as `alive` says: the poll's own waits check it before going on.
            if (!*alive)
                co_return;
            LogX::e(QStringLiteral("轮询异常：") + errorText(error));
            failAt(run, UsagePoint::pollError, errorText(error));
        }
    });
}

void GenerationDriver::fakeProgressStep()
{
    double &progress = m_c.holder->genProgress;
    double step = Utils::getRandomDecimal(0.09);
    if (progress > 0.9)
        step = 0.001;
    else if (progress > 0.5)
        step = Utils::getRandomDecimal(0.05);
    progress = std::min(0.99, std::max(0.0, progress) + step);
    refreshStateProgress(EnumAIState::Generating, progress);
}

QCoro::Task<> GenerationDriver::reqMyAI(std::shared_ptr<Run> run, Json map)
{
    AITaskResult result;
    auto token = std::make_shared<CancelToken>();
    m_cancelToken = token;
    m_c.holder->genProgress = 0;
    m_c.holder->schedulerX.start([this, run] {
        if (!isOver(run))
            fakeProgressStep();
    }, fakeProgressMs);
    const auto alive = m_alive;
    try {
        const std::shared_ptr<AbsAIEngine> engine = engineOf(run);
        result = co_await engine->aiFunc(run->params.type, std::move(map), token);
        if (!*alive)
            co_return;
        if (isOver(run)) {
            // The user's cancel ended the run; the request it cut short is reported as failed.
            if (run->cancelled && result.code == AIResultCode::cancel)
                report(UsagePoint::webError, run, result.msg);
            co_return;
        }
        if (result.isSuc() && !co_await AIUtils::cropImage(run->params, run->config))
            result.code = AIResultCode::crop_fail;
    } catch (const std::exception &error) {
        if (!*alive)
            co_return;
        report(UsagePoint::webError, run, errorText(error));
        LogX::e(QStringLiteral("执行本机 AI 服务异常：") + errorText(error));
        result = AITaskResult();
    }
    if (!*alive || isOver(run))
        co_return;
    m_cancelToken.reset();
    m_c.holder->schedulerX.cancel();
    if (result.isSuc()) {
        finishSuccess(run);
        co_return;
    }
    report(UsagePoint::webFailed, run, result.msg);
    QString message;
    switch (result.code) {
    case AIResultCode::cancel:
        break;
    case AIResultCode::no_controlnet:
    case AIResultCode::no_controlnet_model:
        m_c.host->showNoControlNetDialog();
        break;
    default:
        message = failText();
        break;
    }
    run->finished = true;
    onGenResult(false, message);
}

std::shared_ptr<AbsAIEngine> GenerationDriver::engineOf(const std::shared_ptr<Run> &run)
{
    if (!run->engine)
        throw std::runtime_error("no engine");
    return run->engine;
}

QCoro::Task<std::optional<AITaskResult>> GenerationDriver::submitTask(std::shared_ptr<Run> run, Json map)
{
    const auto alive = m_alive;
    const std::shared_ptr<AbsAIEngine> engine = engineOf(run);
    AITaskResult result = co_await engine->aiFunc(run->params.type, std::move(map), nullptr);
    if (!*alive)
        co_return std::nullopt;
    if (result.data)
        if (const AiTaskInfo *info = std::get_if<AiTaskInfo>(&*result.data))
            run->taskId = info->taskId;
    if (isOver(run)) {
        // Cancelled while uploading: the task the server just made is of no use to anyone.
        if (run->finished)
            deleteTask(run);
        co_return std::nullopt;
    }
    co_return result;
}

QCoro::Task<> GenerationDriver::reqServerAI(std::shared_ptr<Run> run, Json map)
{
    TestTimeUtils::time(QStringLiteral("执行jsx时间"));
    refreshStateProgress(EnumAIState::Uploading, 0);
    const auto alive = m_alive;
    try {
        const std::optional<AITaskResult> submitted = co_await submitTask(run, std::move(map));
        if (!submitted)
            co_return;
        const AITaskResult &result = *submitted;
        TestTimeUtils::time(QStringLiteral("上传图片并提交任务时间"));
        const AiTaskInfo *info = result.data ? std::get_if<AiTaskInfo>(&*result.data) : nullptr;
        run->machineParams = result.params.value_or(Json::object());
        run->machineBody = result.body.value_or(Json::object());
        if (result.isSuc() && info) {
            refreshStateProgress(EnumAIState::Sorting, 0);
            m_c.holder->aiTaskInfo = *info;
            m_c.host->submitted(itemOf(run));
            m_c.holder->schedulerX.start([this, run] { tick("cloud task poll", run, &GenerationDriver::cloudTaskPoll); },
                                         cloudPollMs, firstPollDelayMs);
        } else if (result.code == AIResultCode::upload_fail) {
            report(UsagePoint::uploadFailed, run);
            m_c.host->showUploadFailDialog();
            run->finished = true;
            onGenResult(false);
        } else {
            failAt(run, UsagePoint::cloudRefused, toString(result.code) + QLatin1Char(',') + result.msg);
        }
    } catch (const std::exception &error) {
        if (!*alive)
            co_return;
        LogX::e(QStringLiteral("执行后端 AI 服务异常：") + errorText(error));
        failAt(run, UsagePoint::submitError, errorText(error));
    }
}

void GenerationDriver::queued(const std::shared_ptr<Run> &, qint64 waitSeconds, std::optional<qint64> waitCount)
{
    if (waitCount)
        m_c.holder->waitCount = static_cast<int>(*waitCount);
    if (waitSeconds < shortWaitSeconds) {
        refreshStateProgress(EnumAIState::Generating, 0);
        return;
    }
    refreshStateProgress(EnumAIState::Sorting, -1);
    LogX::d(QStringLiteral("排队时间：") + waitText(waitSeconds, m_c.lang));
}

QCoro::Task<> GenerationDriver::cloudTaskPoll(std::shared_ptr<Run> run)
{
    m_cancelToken = std::make_shared<CancelToken>();
    Json query = Json::object();
    query["task_id"] = run->taskId.toStdString();
    if (const auto &last = m_c.holder->aiTaskDetail) {
        query["last_total"] = last->total;
        query["last_time"] = last->time;
        query["last_wait_count"] = last->waitCount;
    }
    const std::shared_ptr<AbsAIEngine> engine = engineOf(run);
    const auto alive = m_alive;
    AITaskResult result = co_await engine->aiProgress(std::move(query));
    // A poll answering after the machine took over has nothing left to say.
    if (!*alive || isOver(run) || run->machineAssigned)
        co_return;
    m_c.holder->aiTaskDetail.reset();
    const AiMachineDetail *detail = result.data ? std::get_if<AiMachineDetail>(&*result.data) : nullptr;
    if (!result.isSuc() || !detail) {
        if (detail && detail->progress == -1) {
            LogX::e(QStringLiteral("aiProgress Fail"));
            failAt(run, UsagePoint::cloudTaskFailed);
        }
        co_return;
    }
    if (detail->progress == -1) {
        LogX::e(QStringLiteral("aiProgress Fail"));
        failAt(run, UsagePoint::cloudTaskFailed);
    } else if (detail->progress > 0) {
        refreshStateProgress(EnumAIState::Generating, detail->progress / 100.0);
    } else {
        queued(run, detail->time, detail->waitCount);
    }
    // After the state update: the hand-over may end the run before it returns.
    if (detail->hasMachine() && !isOver(run)) {
        m_cancelToken.reset();
        m_c.holder->schedulerX.cancel();
        run->machineBody["al_api"] = detail->alApi.toStdString();
        run->machineBody["al_token"] = detail->alToken.toStdString();
        run->machineBody["task_id"] = run->taskId.toStdString();
        LogX::i(QStringLiteral("获取到AI机器"));
        // Once: a second poll still in flight may see the machine too.
        if (!run->machineAssigned) {
            run->machineAssigned = true;
            tick("machine hand-over", run, &GenerationDriver::handleServerMachineTask);
        }
    }
}

QCoro::Task<> GenerationDriver::handleServerMachineTask(std::shared_ptr<Run> run)
{
    const std::shared_ptr<AbsAIEngine> engine = engineOf(run);
    const auto alive = m_alive;
    const AITaskResult result = co_await engine->aiMachineFunc(run->params.type, run->machineBody, run->machineParams);
    if (!*alive || isOver(run))
        co_return;
    TestTimeUtils::time(QStringLiteral("向AI提交任务时间"));
    if (!result.isSuc()) {
        LogX::e(QStringLiteral("aiMachineFunc Fail"));
        failAt(run, UsagePoint::machineRefused);
        co_return;
    }
    m_c.holder->schedulerAIMachine.start([this, run] { tick("machine poll", run, &GenerationDriver::machinePoll); },
                                         machinePollMs, firstPollDelayMs);
}

QCoro::Task<> GenerationDriver::machinePoll(std::shared_ptr<Run> run)
{
    if (run->completing)
        co_return;
    m_cancelToken = std::make_shared<CancelToken>();
    Json query = Json::object();
    query["task_id"] = run->taskId.toStdString();
    const std::shared_ptr<AbsAIEngine> engine = engineOf(run);
    const auto alive = m_alive;
    const AITaskResult result = co_await engine->aiMachineProgress(std::move(query), run->machineBody, run->machineParams);
    if (!*alive || isOver(run) || run->completing)
        co_return;
    const AIMachineProgress *progress = result.data ? std::get_if<AIMachineProgress>(&*result.data) : nullptr;
    if (!progress)
        co_return;
    // A failed poll with a progress is the machine giving up on the task (timed out, or no longer
    // knowing it): it will never finish.
    if (!result.isSuc() && progress->progress != -1)
        co_return;
    if (progress->progress >= 100) {
        TestTimeUtils::time(QStringLiteral("AI进度完成100%时间"));
        run->completing = true;
        m_cancelToken.reset();
        m_c.holder->schedulerAIMachine.cancel();
        // The checked download: the machine's address is vetted, the task id goes into the query
        // encoded, and only a whole picture replaces the file.
        auto downloading = ServerEngine::downloadResult(
            NetX(), run->machineBody, run->params.outputFolder + tempPrefix + run->params.ai_file_name);
        const AITaskResult downloaded = co_await downloading;
        if (!*alive || isOver(run))
            co_return;
        if (!downloaded.isSuc()) {
            failAt(run, UsagePoint::downloadFailed);
            co_return;
        }
        co_await finishFromServer(run);
    } else if (progress->progress == -1) {
        failAt(run, UsagePoint::machineFailed);
    } else if (progress->progress <= 0 || (progress->progress < 1 && !m_c.profile.machineIdleSteps)) {
        if (m_c.profile.machineIdleSteps)
            fakeProgressStep();
        else
            refreshStateProgress(EnumAIState::Generating, 0);
    } else {
        refreshStateProgress(EnumAIState::Generating, progress->progress / 100.0);
    }
}

QCoro::Task<> GenerationDriver::reqPrivateAI(std::shared_ptr<Run> run, Json map)
{
    refreshStateProgress(EnumAIState::Uploading, 0);
    map["output"] = run->params.outputFolder.toStdString();
    const auto alive = m_alive;
    try {
        const std::optional<AITaskResult> submitted = co_await submitTask(run, std::move(map));
        if (!submitted)
            co_return;
        const AITaskResult &result = *submitted;
        const AiTaskInfo *info = result.data ? std::get_if<AiTaskInfo>(&*result.data) : nullptr;
        if (!result.isSuc() || !info) {
            failAt(run, UsagePoint::privateRefused);
            co_return;
        }
        refreshStateProgress(EnumAIState::Sorting, 0);
        m_c.holder->aiTaskInfo = *info;
        m_c.host->submitted(itemOf(run));
        m_c.holder->schedulerX.start([this, run] { tick("private task poll", run, &GenerationDriver::privatePoll); },
                                     privatePollMs, firstPollDelayMs);
    } catch (const std::exception &error) {
        if (!*alive)
            co_return;
        LogX::e(QStringLiteral("执行后端 AI 服务异常：") + errorText(error));
        failAt(run, UsagePoint::submitError, errorText(error));
    }
}

QCoro::Task<> GenerationDriver::privatePoll(std::shared_ptr<Run> run)
{
    if (run->completing)
        co_return;
    m_cancelToken = std::make_shared<CancelToken>();
    bool numeric = false;
    const qlonglong taskId = run->taskId.toLongLong(&numeric);
    if (!numeric)
        throw std::runtime_error("the private task id is not a number");
    Json query = Json::object();
    query["task_id"] = taskId;
    if (const auto &last = m_c.holder->aiTaskDetail) {
        query["last_total"] = last->total;
        query["last_time"] = last->time;
    }
    const std::shared_ptr<AbsAIEngine> engine = engineOf(run);
    const auto alive = m_alive;
    const AITaskResult result = co_await engine->aiProgress(std::move(query));
    if (!*alive || isOver(run) || run->completing)
        co_return;
    m_c.holder->aiTaskDetail.reset();
    const AiTaskDetail *detail = result.data ? std::get_if<AiTaskDetail>(&*result.data) : nullptr;
    if (!result.isSuc() || !detail)
        co_return;
    m_c.holder->aiTaskDetail = *detail;
    if (detail->progress == -1) {
        failAt(run, UsagePoint::privateFailed);
    } else if (detail->progress <= 0) {
        queued(run, detail->time, std::nullopt);
    } else if (detail->progress < 100) {
        refreshStateProgress(EnumAIState::Generating, detail->progress / 100.0);
    } else {
        run->completing = true;
        m_cancelToken.reset();
        m_c.holder->schedulerX.cancel();
        // The picture's text is let go from the holder: it is the largest thing a poll carries.
        QByteArray output = detail->output.toLatin1();
        m_c.holder->aiTaskDetail->output.clear();
        if (m_c.profile.privateSettleMs > 0) {
            co_await TimerService::instance().sleep(m_c.profile.privateSettleMs);
            if (!*alive || isOver(run))
                co_return;
        }
        if (output.isEmpty()) {
            failAt(run, UsagePoint::outputMissing);
            co_return;
        }
        // Tasks are awaited from named locals: GCC 12 destroys a temporary of the awaited
        // expression twice.
        const qsizetype size = output.size();
        auto writing = EnginePictureIO::writeBase64Picture(EnginePictureIO::AnswerPicture{std::move(output), 0, size},
                                                           run->params.outputFolder + tempPrefix + run->params.ai_file_name);
        const std::optional<QString> broken = co_await writing;
        if (!*alive || isOver(run))
            co_return;
        if (broken) {
            LogX::e(QStringLiteral("私有服务结果图片无效：") + *broken);
            failAt(run, UsagePoint::outputMissing);
            co_return;
        }
        co_await finishFromServer(run);
    }
}

QCoro::Task<> GenerationDriver::finishFromServer(std::shared_ptr<Run> run)
{
    const auto alive = m_alive;
    if (!co_await AIUtils::cropImage(run->params, run->config)) {
        if (*alive)
            failAt(run, run->kind == AIEngineKind::server ? UsagePoint::machineCropFailed : UsagePoint::privateCropFailed);
        co_return;
    }
    if (!*alive || isOver(run))
        co_return;
    if (m_c.profile.cloudSmallCopy && run->kind == AIEngineKind::server && run->params.type != AIOperateKey::repaint) {
        const QString folder = run->params.outputFolder;
        const bool copied = co_await AIUtils::makeSmallCopy(folder + run->params.ai_file_name,
                                                            folder + resizePrefix + run->params.ai_file_name,
                                                            smallCopyWidth);
        if (!*alive || isOver(run))
            co_return;
        // The result itself could not be read back: it is no picture worth keeping.
        if (!copied) {
            failAt(run, UsagePoint::smallCopyFailed);
            co_return;
        }
    }
    finishSuccess(run);
}

std::shared_ptr<ImageListItem> GenerationDriver::itemOf(const std::shared_ptr<Run> &run)
{
    auto item = std::make_shared<ImageListItem>();
    item->pid = run->params.pid;
    item->params = run->params;
    item->psConfig = run->config;
    return item;
}

void GenerationDriver::finishSuccess(const std::shared_ptr<Run> &run)
{
    run->finished = true;
    endTimers();
    onGenResult(true, text("tip_ai_complete"));
    if (run->kind == AIEngineKind::stable_diffusion)
        m_c.host->dismissCancelQuestion();
    const QString op = opName(run);
    const QString last = m_c.lastOperate ? m_c.lastOperate() : op;
    m_c.holder->showGenAgain = last == op;
    m_c.host->addResult(itemOf(run));
    switch (run->kind) {
    case AIEngineKind::stable_diffusion:
        report(UsagePoint::webSuccess, run);
        break;
    case AIEngineKind::private_server:
        report(UsagePoint::taskSuccess, run);
        break;
    case AIEngineKind::server:
        report(UsagePoint::machineSuccess, run);
        break;
    }
    if (m_c.profile.insertsIntoPhotoshop) {
        ErrorGuard::spawn("insert into Photoshop", [this, alive = m_alive, params = run->params]() -> QCoro::Task<> {
            if (*alive)
                co_await insertIntoPS(params);
        });
    } else if (m_c.profile.keepsResult) {
        refreshStateProgress(EnumAIState::PushImage, 0);
    }
}

QCoro::Task<> GenerationDriver::insertIntoPS(Params params)
{
    const auto alive = m_alive;
    refreshStateProgress(EnumAIState::PushImage, 0);
    const std::shared_ptr<AIPanelManager> holder = m_c.holder;
    const std::shared_ptr<PSClient> ps = m_c.ps;
    std::optional<PSCmdResponseEntity> answer = PSCmdResponseEntity::local(PSCode::notSent);
    if (ps && co_await holder->checkPSIsStarted() && *alive) {
        PSCmdEntity cmd;
        cmd.cmd = EnumPSCmd::pushImage;
        cmd.params = std::move(params);
        answer = (co_await ps->doCommand(std::move(cmd))).response;
    }
    if (!*alive)
        co_return;
    // A generation started since owns the state now.
    if (holder->genState == EnumAIState::PushImage)
        refreshStateProgress(EnumAIState::Normal, 0);
    // The result stays in the history, from where its tile inserts it again; the user must know
    // it is not in the document yet.
    if (ps && (!answer || answer->code != PSCode::success))
        m_c.host->toast(PSCode::getMsg(answer, m_c.lang, holder->aiParams.operateKey));
}
