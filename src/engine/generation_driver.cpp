// GenerationDriver: one generation run from its start to its end, whichever road it takes.

#include "engine/generation_driver.h"

#include "core/error_guard.h"
#include "core/lang_key.h"
#include "core/log_x.h"
#include "core/utils.h"
#include "engine/abs_ai_engine.h"
#include "engine/ai_panel_manager.h"
#include "engine/ai_utils.h"
#include "engine/cloud_machine_road.h"
#include "engine/generation_host.h"
#include "engine/private_task_road.h"
#include "engine/web_service_road.h"
#include "model/image_list_item.h"
#include "net/assets_cloud_storage.h"
#include "net/cancel_token.h"
#include "photoshop/ps_client.h"
#include "photoshop/ps_cmd_entity.h"
#include "photoshop/ps_code.h"

#include <exception>

namespace {

// The wait of a queued task as the log shows it: whole hours when there are any, then minutes.
QString waitText(qint64 seconds, const LangLookup &lang)
{
    const qint64 hours = seconds / 3600;
    // The leftover minutes are rounded down but never shown below 1: 5400 seconds give 1 hour and
    // 30 minutes, 30 seconds give 1 minute.
    const qint64 minutes = std::max<qint64>(1, (seconds % 3600) / 60);
    // The translated pattern decides where the number goes: in place of "%s" if it holds one,
    // otherwise in front of it. Without a lookup the pattern is empty and the bare number remains.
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

} // namespace

// Leaves the switches at their defaults, so a finished picture goes into Photoshop, and only fills
// the usage table. Each event here takes the own route.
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

// Unlike the main panel's table, this one has no entry for webSuccess, taskSuccess,
// privateRefused, outputMissing, privateCropFailed and smallCopyFailed, so report() sends nothing
// at those points.
GenerationDriver::Profile GenerationDriver::Profile::toolWindow()
{
    // The window's own log takes the events of the cloud machine; the others go to the main
    // window. A success of the web service or the private server is the window's to record.
    const UsageRoute main = UsageRoute::mainWindow;
    const UsageRoute own = UsageRoute::own;
    Profile profile;
    // These two work as a pair: finishSuccess() looks at keepsResult only when nothing is
    // inserted, and then leaves the state at PushImage.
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

// The roads read their settings from m_c.profile, so m_c must stay declared before them in the
// class: members are initialised in declaration order. They also keep a reference to this driver,
// which owns them.
GenerationDriver::GenerationDriver(Collaborators collaborators)
    : m_c(std::move(collaborators))
    , m_webService(std::make_unique<WebServiceRoad>(*this))
    , m_cloudMachine(std::make_unique<CloudMachineRoad>(*this, m_c.profile.machineIdleSteps))
    , m_privateTask(std::make_unique<PrivateTaskRoad>(*this, m_c.profile.privateSettleMs))
{
}

// The flag drops first, so a coroutine that resumes later sees the driver gone through its own
// copy of the pointer and does not touch `this`.
GenerationDriver::~GenerationDriver()
{
    *m_alive = false;
    stopTimers();
}

std::shared_ptr<GenerationDriver::Run> GenerationDriver::begin()
{
    // The run shares the driver's alive flag, so its isOver() turns true when the driver goes,
    // even if nobody marked the run itself.
    auto next = std::make_shared<Run>(m_nextId++, m_alive);
    if (const std::shared_ptr<Run> previous = m_run) {
        previous->replaced = true;
        // Its timers hold it: stopped, they let it go.
        if (!previous->finished)
            previous->endTimers();
        next->lastDetail = previous->lastDetail;
    }
    // From here on current() is the new run. Coroutines of the previous one still hold it, but
    // find it replaced at their next isOver() check.
    m_run = next;
    return m_run;
}

bool GenerationDriver::isOver(const std::shared_ptr<Run> &run) const
{
    return !run || run->isOver();
}

std::shared_ptr<AbsAIEngine> GenerationDriver::runningEngine() const
{
    // isOver() is true for a null run, so m_run is not dereferenced before the first begin().
    return isOver(m_run) ? nullptr : m_run->engine;
}

bool GenerationDriver::runsOnAnotherEngine(const std::optional<AIEngineItemEntity> &entry) const
{
    const std::shared_ptr<AbsAIEngine> engine = runningEngine();
    // With no entry, no running run or no engine handed over yet the answer is false, so only a
    // real difference of ids counts as another engine.
    return entry && engine && engine->entity().id != entry->id;
}

QString GenerationDriver::text(const char *langKey) const
{
    // Without a lookup the key itself serves as the text, so messages stay non-empty and can still
    // be compared in onGenResult().
    return m_c.lang ? m_c.lang(QString::fromLatin1(langKey)) : QString::fromLatin1(langKey);
}

QString GenerationDriver::errorText(const std::exception &error)
{
    return QString::fromUtf8(error.what());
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
    // The host hears of the end while the holder still has the run's last state and progress; the
    // next line overwrites both.
    m_c.host->ending(success);
    refreshStateProgress(EnumAIState::Normal, success ? 1 : 0);
    if (message.isEmpty())
        return;
    // The kind of notice is chosen by comparing the translated text itself. A caller that wants
    // the failure dialog must pass exactly failText(); a reworded or extended message would become
    // a toast.
    if (message == failText())
        m_c.host->showAIFailDialog();
    else if (message == text("tip_error_jsx_mode_bitmap"))
        m_c.host->showNoticeDialog(message);
    else
        m_c.host->toast(message);
}

void GenerationDriver::fail(const std::shared_ptr<Run> &run, const QString &message, const QString &usageText)
{
    // The first end wins: a failure that arrives after a cancel, a success or a newer run shows no
    // message and deletes nothing.
    if (isOver(run))
        return;
    // Marked before the host is called, so anything the host triggers from onGenResult() already
    // finds this run over and cannot end it a second time.
    run->finished = true;
    run->endTimers();
    onGenResult(false, message);
    if (!usageText.isEmpty())
        m_c.host->usage(QStringLiteral("generate"), usageText);
    deleteTask(run);
}

void GenerationDriver::report(UsagePoint point, const std::shared_ptr<Run> &run, const QString &detail)
{
    // The profile's table doubles as the filter: a point without a rule is dropped silently.
    const auto rule = m_c.profile.usage.find(point);
    if (rule == m_c.profile.usage.end())
        return;
    // The detail last: a message that happens to hold "%1" stays as it came.
    QString text = rule->second.text;
    // The replacements work on a copy, so the profile's template stays intact. With the text "fail
    // msg-%1-%2", an operation named "x" and the detail "timeout" give "fail msg-x-timeout".
    text.replace(QLatin1String("%1"), opName(run)).replace(QLatin1String("%2"), detail);
    m_c.host->routedUsage(rule->second.route, QStringLiteral("generate"), text);
}

void GenerationDriver::failAt(const std::shared_ptr<Run> &run, UsagePoint point, const QString &detail)
{
    // fail() does not tell whether it ended the run, so the check is repeated here; otherwise a
    // late error would send a usage event for a run that had already ended.
    if (isOver(run))
        return;
    // The empty usage text keeps fail() from sending an event of its own; report() sends the one
    // the profile names for this point.
    fail(run, failText(), {});
    report(point, run, detail);
}

void GenerationDriver::showNoControlNetDialog()
{
    m_c.host->showNoControlNetDialog();
}

void GenerationDriver::showUploadFailDialog()
{
    m_c.host->showUploadFailDialog();
}

void GenerationDriver::deleteTask(const std::shared_ptr<Run> &run)
{
    // The id is empty until submitTask() has the server's answer. A run cancelled before that has
    // nothing to delete yet, and submitTask() deletes the task once its id is known.
    if (run->taskId.isEmpty() || !m_c.remover)
        return;
    m_c.remover->deleteTask(run->kind, run->taskId);
}

void GenerationDriver::cancel()
{
    // The request in flight ends with the run: left open, it would keep the user's web service
    // busy with a picture nobody waits for.
    const std::shared_ptr<Run> run = m_run;
    if (run) {
        // The token must be cancelled before endTimers(), which clears run->cancelToken; in the
        // other order the request could no longer be reached from here. The local copy also keeps
        // the token alive during the call.
        if (const std::shared_ptr<CancelToken> token = run->cancelToken)
            token->cancel(QStringLiteral("user cancel"));
        run->endTimers();
    }
    if (run && !run->finished) {
        // Both flags are set before onGenResult(), so whatever the host does in response sees an
        // ended run, and one ended by the user.
        run->finished = true;
        run->cancelled = true;
        onGenResult(false);
        deleteTask(run);
        return;
    }
    onGenResult(false);
}

void GenerationDriver::stopTimers()
{
    // This neither cancels the engine's request nor marks the run finished; it only ends the
    // timers and drops the run's token.
    if (m_run)
        m_run->endTimers();
}

QCoro::Task<> GenerationDriver::drive(std::shared_ptr<Run> run, AIEngineKind kind, Json map, Params params,
                                      PSConfig config)
{
    if (isOver(run))
        co_return;
    run->kind = kind;
    // The engine is taken once and kept in the run, so a later switch in the window does not
    // redirect its calls. A missing engine is not refused here: requireEngine() throws when a call
    // needs it.
    run->engine = m_c.engine ? m_c.engine() : nullptr;
    run->params = std::move(params);
    run->config = std::move(config);
    switch (kind) {
    case AIEngineKind::server:
        co_await m_cloudMachine->drive(run, std::move(map));
        break;
    case AIEngineKind::private_server:
        co_await m_privateTask->drive(run, std::move(map));
        break;
    case AIEngineKind::stable_diffusion:
        co_await m_webService->drive(run, std::move(map));
        break;
    }
}

void GenerationDriver::tick(const char *where, std::shared_ptr<Run> run, Poll poll)
{
    if (isOver(run))
        return;
    // The flag and the run are captured by value because the poll can outlast the driver. An
    // exception that escapes the poll ends the whole run as pollError; it is not retried on the
    // next tick.
    ErrorGuard::spawn(where, [this, alive = m_alive, run, poll]() -> QCoro::Task<> {
        try {
            co_await poll(run);
        } catch (const std::exception &error) {
            // `this` lives as long as `alive` says: the poll's own waits check it before going on.
            if (!*alive)
                co_return;
            LogX::e(QStringLiteral("轮询异常：") + errorText(error));
            failAt(run, UsagePoint::pollError, errorText(error));
        }
    });
}

void GenerationDriver::startTaskPolls(const std::shared_ptr<Run> &run, const char *where, Poll poll, int periodMs)
{
    refreshStateProgress(EnumAIState::Sorting, 0);
    // The host receives the item before the first poll runs, so it exists by the time a poll can
    // finish or fail the run.
    m_c.host->submitted(itemOf(run));
    // The callback holds the run, and the run owns the timer that holds the callback. This circle
    // is broken only when the timer is cancelled, which is why each way a run ends calls
    // endTimers().
    run->taskTimer.start([this, run, where, poll] { tick(where, run, poll); }, periodMs, firstPollDelayMs);
}

void GenerationDriver::startFakeProgress(const std::shared_ptr<Run> &run)
{
    // Reset directly because fakeProgressStep() adds to the stored value; without it the bar would
    // go on from where the previous run stopped.
    m_c.holder->genProgress = 0;
    run->taskTimer.start([this, run] {
        if (!isOver(run))
            fakeProgressStep();
    }, fakeProgressMs);
}

void GenerationDriver::fakeProgressStep()
{
    // A reference into the holder, so the sum is stored there at once and the next step continues
    // from it.
    double &progress = m_c.holder->genProgress;
    double step = Utils::getRandomDecimal(0.09);
    // The steps shrink as the bar fills, because the real end is unknown. Above 0.9 each adds
    // 0.001, so going from 0.95 to 0.99 takes about 40 steps.
    if (progress > 0.9)
        step = 0.001;
    else if (progress > 0.5)
        step = Utils::getRandomDecimal(0.05);
    // The lower bound lifts the -1 that queued() stores back to 0 before adding. The upper bound
    // of 0.99 leaves 1 to onGenResult(), which sets it on success.
    progress = std::min(0.99, std::max(0.0, progress) + step);
    refreshStateProgress(EnumAIState::Generating, progress);
}

QCoro::Task<std::optional<AITaskResult>> GenerationDriver::submitTask(std::shared_ptr<Run> run, Json map)
{
    refreshStateProgress(EnumAIState::Uploading, 0);
    // Copied into the coroutine because the driver may be destroyed during the wait, and then
    // m_alive itself could no longer be read.
    const auto alive = m_alive;
    AITaskResult result;
    try {
        // Asked for inside the try, so a run without an engine fails through the same submitError
        // path as a request that throws.
        const std::shared_ptr<AbsAIEngine> engine = run->requireEngine();
        result = co_await engine->aiFunc(run->params.type, std::move(map), nullptr);
    } catch (const std::exception &error) {
        if (*alive) {
            LogX::e(QStringLiteral("执行后端 AI 服务异常：") + errorText(error));
            failAt(run, UsagePoint::submitError, errorText(error));
        }
        co_return std::nullopt;
    }
    if (!*alive)
        co_return std::nullopt;
    // The id is stored before the isOver() check on purpose: deleteTask() below needs it to remove
    // the task of a run that ended during the upload.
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

void GenerationDriver::queued(qint64 waitSeconds, std::optional<qint64> waitCount)
{
    // An answer without a count leaves the last known one in place.
    if (waitCount)
        m_c.holder->waitCount = static_cast<int>(*waitCount);
    // The limit itself still counts as queued: 119 seconds show as Generating, 120 as Sorting with
    // the wait written to the log.
    if (waitSeconds < shortWaitSeconds) {
        refreshStateProgress(EnumAIState::Generating, 0);
        return;
    }
    refreshStateProgress(EnumAIState::Sorting, -1);
    LogX::d(QStringLiteral("排队时间：") + waitText(waitSeconds, m_c.lang));
}

QCoro::Task<> GenerationDriver::finishFromServer(std::shared_ptr<Run> run)
{
    const auto alive = m_alive;
    // The crop is waited for, so a failure asks only whether the driver lives; failAt() checks for
    // itself whether the run is already over.
    if (!co_await AIUtils::cropImage(run->params, run->config)) {
        if (*alive)
            failAt(run, run->kind == AIEngineKind::server ? UsagePoint::machineCropFailed : UsagePoint::privateCropFailed);
        co_return;
    }
    if (!*alive || isOver(run))
        co_return;
    // The small copy is made only for results of the server kind, and not for repaint; other runs
    // go straight to finishSuccess().
    if (m_c.profile.cloudSmallCopy && run->kind == AIEngineKind::server && run->params.type != AIOperateKey::repaint) {
        const QString folder = run->params.outputFolder;
        // The copy lies beside the result under a prefixed name: "a.png" gets "resize_a.png", made
        // with the width 150.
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
    // A new item each time with its own copies of the parameters, so the one given at submission
    // and the one given at success are separate objects.
    auto item = std::make_shared<ImageListItem>();
    item->pid = run->params.pid;
    item->params = run->params;
    item->psConfig = run->config;
    return item;
}

void GenerationDriver::finishSuccess(const std::shared_ptr<Run> &run)
{
    // There is no isOver() check here, so the caller must make one after its last wait, as
    // finishFromServer() does. Calling this for an ended run would add its result again.
    run->finished = true;
    run->endTimers();
    onGenResult(true, text("tip_ai_complete"));
    if (run->kind == AIEngineKind::stable_diffusion)
        m_c.host->dismissCancelQuestion();
    const QString op = opName(run);
    // Without a stored preference the operation is compared with itself, so showGenAgain becomes
    // true.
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
        // The run is already finished, so isOver() cannot guard this step; the alive flag does.
        // The parameters are copied because the insert goes on independently of the run.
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
    // Held locally so that both objects survive the waits below even if the driver, and its m_c
    // with it, is destroyed meanwhile.
    const std::shared_ptr<AIPanelManager> holder = m_c.holder;
    const std::shared_ptr<PSClient> ps = m_c.ps;
    // Starts as notSent, so that when Photoshop is not running and the command is skipped, the
    // check at the end still finds a failure to report.
    std::optional<PSCmdResponseEntity> answer = PSCmdResponseEntity::local(PSCode::notSent);
    // The order matters: the client is tested before any wait, and the alive flag is read after
    // checkPSIsStarted() has returned, since the driver may go during that wait.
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
