// PrivateTaskRoad: a generation run on the group's private task server.

#include "engine/private_task_road.h"

#include "core/log_x.h"
#include "core/timer_service.h"
#include "engine/abs_ai_engine.h"
#include "engine/engine_picture_io.h"
#include "net/cancel_token.h"

#include <stdexcept>

PrivateTaskRoad::PrivateTaskRoad(IRunControls &controls, int settleMs)
    : m_controls(controls)
    , m_settleMs(settleMs)
{
}

QCoro::Task<> PrivateTaskRoad::drive(std::shared_ptr<Run> run, Json map)
{
    // Set before the submission, because the engine takes its request-log folder from this key of
    // the map.
    map["output"] = run->params.outputFolder.toStdString();
    const std::optional<AITaskResult> submitted = co_await m_controls.submitTask(run, std::move(map));
    // Without a result there is nothing to judge: the road ends here with no failAt and no polls.
    if (!submitted)
        co_return;
    if (!IRunControls::accepted(*submitted)) {
        m_controls.failAt(run, UsagePoint::privateRefused);
        co_return;
    }
    // The callback holds a bare this, so the road has to outlive the polls it starts.
    m_controls.startTaskPolls(run, "private task poll",
                              [this](std::shared_ptr<Run> polled) { return poll(std::move(polled)); }, pollMs);
}

QCoro::Task<> PrivateTaskRoad::poll(std::shared_ptr<Run> run)
{
    // A tick that arrives while the picture is being taken in must not ask the server again.
    if (run->completing)
        co_return;
    run->cancelToken = std::make_shared<CancelToken>();
    // An empty id or one beyond 64 bits clears numeric as well, and the exception then leaves
    // before a request is made.
    bool numeric = false;
    const qlonglong taskId = run->taskId.toLongLong(&numeric);
    if (!numeric)
        throw std::runtime_error("the private task id is not a number");
    Json query = Json::object();
    query["task_id"] = taskId;
    // The first poll sends the task id alone; later ones return the total and time of the previous
    // answer.
    if (const auto &last = run->lastDetail) {
        query["last_total"] = last->total;
        query["last_time"] = last->time;
    }
    const std::shared_ptr<AbsAIEngine> engine = run->requireEngine();
    const AITaskResult result = co_await engine->aiProgress(std::move(query));
    // The run can end while the request is under way, so its state is checked again before the
    // late answer may change it.
    if (run->isOver() || run->completing)
        co_return;
    // Cleared before the answer is judged, so after a failed poll the next query goes out without
    // the "last_" values. A failed poll does not fail the run.
    run->lastDetail.reset();
    const AiTaskDetail *detail = result.data ? std::get_if<AiTaskDetail>(&*result.data) : nullptr;
    if (!result.isSuc() || !detail)
        co_return;
    run->lastDetail = *detail;
    // The value -1 fails the run, 0 or another negative counts as queued, 45 is shown as 0.45, and
    // 100 or more completes.
    if (detail->progress == -1) {
        m_controls.failAt(run, UsagePoint::privateFailed);
    } else if (detail->progress <= 0) {
        m_controls.queued(detail->time, std::nullopt);
    } else if (detail->progress < 100) {
        m_controls.refreshStateProgress(EnumAIState::Generating, detail->progress / 100.0);
    } else {
        // Set before the first suspension below, so a poll that starts during the pause returns at
        // once.
        run->completing = true;
        run->cancelToken.reset();
        run->taskTimer.cancel();
        // The picture's text is let go from the run's last detail: it is the largest thing a poll
        // carries.
        QByteArray output = detail->output.toLatin1();
        // The local copy is already made, so clearing the stored text loses nothing.
        run->lastDetail->output.clear();
        if (m_settleMs > 0) {
            co_await TimerService::instance().sleep(m_settleMs);
            if (run->isOver())
                co_return;
        }
        if (output.isEmpty()) {
            m_controls.failAt(run, UsagePoint::outputMissing);
            co_return;
        }
        // Tasks are awaited from named locals: GCC 12 destroys a temporary of the awaited
        // expression twice.
        const qsizetype size = output.size();
        auto writing = EnginePictureIO::writeBase64Picture(EnginePictureIO::AnswerPicture{std::move(output), 0, size},
                                                           run->rawPicturePath());
        const std::optional<QString> broken = co_await writing;
        if (run->isOver())
            co_return;
        if (broken) {
            LogX::e(QStringLiteral("私有服务结果图片无效：") + *broken);
            m_controls.failAt(run, UsagePoint::outputMissing);
            co_return;
        }
        co_await m_controls.finishFromServer(run);
    }
}
