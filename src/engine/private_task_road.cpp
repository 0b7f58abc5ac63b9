// PrivateTaskRoad: a generation run on the group's private task server.

#include "engine/private_task_road.h"

#include "core/log_x.h"
#include "core/timer_service.h"
#include "engine/abs_ai_engine.h"
#include "engine/ai_panel_manager.h"
#include "engine/engine_picture_io.h"
#include "engine/generation_host.h"
#include "net/cancel_token.h"

#include <exception>
#include <stdexcept>

PrivateTaskRoad::PrivateTaskRoad(GenerationDriver &driver)
    : m_driver(driver)
    , m_c(driver.m_c)
{
}

QCoro::Task<> PrivateTaskRoad::drive(std::shared_ptr<Run> run, Json map)
{
    map["output"] = run->params.outputFolder.toStdString();
    const std::optional<AITaskResult> submitted = co_await m_driver.submitTask(run, std::move(map));
    if (!submitted)
        co_return;
    if (!GenerationDriver::accepted(*submitted)) {
        m_driver.failAt(run, UsagePoint::privateRefused);
        co_return;
    }
    m_driver.startTaskPolls(
        run, "private task poll", [this](std::shared_ptr<Run> polled) { return poll(std::move(polled)); },
        GenerationDriver::privatePollMs);
}

QCoro::Task<> PrivateTaskRoad::poll(std::shared_ptr<Run> run)
{
    if (run->completing)
        co_return;
    run->cancelToken = std::make_shared<CancelToken>();
    bool numeric = false;
    const qlonglong taskId = run->taskId.toLongLong(&numeric);
    if (!numeric)
        throw std::runtime_error("the private task id is not a number");
    Json query = Json::object();
    query["task_id"] = taskId;
    if (const auto &last = run->lastDetail) {
        query["last_total"] = last->total;
        query["last_time"] = last->time;
    }
    const std::shared_ptr<AbsAIEngine> engine = run->requireEngine();
    const auto alive = m_driver.m_alive;
    const AITaskResult result = co_await engine->aiProgress(std::move(query));
    if (!*alive || m_driver.isOver(run) || run->completing)
        co_return;
    run->lastDetail.reset();
    const AiTaskDetail *detail = result.data ? std::get_if<AiTaskDetail>(&*result.data) : nullptr;
    if (!result.isSuc() || !detail)
        co_return;
    run->lastDetail = *detail;
    if (detail->progress == -1) {
        m_driver.failAt(run, UsagePoint::privateFailed);
    } else if (detail->progress <= 0) {
        m_driver.queued(run, detail->time, std::nullopt);
    } else if (detail->progress < 100) {
        m_driver.refreshStateProgress(EnumAIState::Generating, detail->progress / 100.0);
    } else {
        run->completing = true;
        run->cancelToken.reset();
        run->taskTimer.cancel();
        // The picture's text is let go from the run's last detail: it is the largest thing a poll
        // carries.
        QByteArray output = detail->output.toLatin1();
        run->lastDetail->output.clear();
        if (m_c.profile.privateSettleMs > 0) {
            co_await TimerService::instance().sleep(m_c.profile.privateSettleMs);
            if (!*alive || m_driver.isOver(run))
                co_return;
        }
        if (output.isEmpty()) {
            m_driver.failAt(run, UsagePoint::outputMissing);
            co_return;
        }
        // Tasks are awaited from named locals: GCC 12 destroys a temporary of the awaited
        // expression twice.
        const qsizetype size = output.size();
        auto writing = EnginePictureIO::writeBase64Picture(
            EnginePictureIO::AnswerPicture{std::move(output), 0, size},
            run->rawPicturePath());
        const std::optional<QString> broken = co_await writing;
        if (!*alive || m_driver.isOver(run))
            co_return;
        if (broken) {
            LogX::e(QStringLiteral("私有服务结果图片无效：") + *broken);
            m_driver.failAt(run, UsagePoint::outputMissing);
            co_return;
        }
        co_await m_driver.finishFromServer(run);
    }
}
