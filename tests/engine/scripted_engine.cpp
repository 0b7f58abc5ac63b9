/*
 * Plays back scripted replies for the task calls made on an engine. Submitting, asking progress
 * and the two machine calls each have a Script of their own, and all four go through answer, which
 * records the request, picks the reply, waits out its delay and then returns or throws. The static
 * builders wrap details in results that a test can queue as replies, while serveDownloads puts the
 * picture itself on an HTTP route.
 */
#include "scripted_engine.h"

#include "picture_fixtures.h"

#include "core/timer_service.h"
#include "http_double_server.h"

#include <stdexcept>

ScriptedEngine::ScriptedEngine(AIEngineKind kind, AIEngineContext context)
    : AbsAIEngine(AIEngineItemEntity{}, std::move(context))
    , m_kind(kind)
{
}

QCoro::Task<AITaskResult> ScriptedEngine::answer(Script &script, Json asked)
{
    // Counted and recorded before the delay, so a test can already see a call whose reply is still
    // pending.
    ++script.calls;
    script.asked.append(std::move(asked));
    // Starting from the last reply makes an empty queue repeat it: with A and B queued, four calls
    // get A, B, B, B. A script that was given nothing answers with a default result and no delay.
    Reply reply = script.last;
    if (!script.replies.empty()) {
        reply = script.replies.front();
        script.replies.pop_front();
        script.last = reply;
    }
    // From here on just the local copy of the reply is used, so replies queued during the wait do
    // not alter this call. A throwing reply waits out its delay too.
    if (reply.delayMs > 0)
        co_await TimerService::instance().sleep(reply.delayMs);
    if (reply.throws)
        throw std::runtime_error("scripted failure");
    co_return reply.result;
}

QCoro::Task<AITaskResult> ScriptedEngine::runOperation(AIOperateKey, Json kept, QString)
{
    return answer(submit, std::move(kept));
}

QCoro::Task<AITaskResult> ScriptedEngine::aiProgress(Json query)
{
    return answer(progress, std::move(query));
}

QCoro::Task<AITaskResult> ScriptedEngine::aiMachineFunc(AIOperateKey, Json body, Json)
{
    return answer(machineSubmit, std::move(body));
}

QCoro::Task<AITaskResult> ScriptedEngine::aiMachineProgress(Json query, Json, Json)
{
    return answer(machineProgress, std::move(query));
}

QCoro::Task<AITaskResult> ScriptedEngine::tryConnect(std::shared_ptr<CancelToken>)
{
    co_return connectResult;
}

QCoro::Task<AITaskResult> ScriptedEngine::setModelOption(AIOperateKey)
{
    co_return AITaskResult{};
}

QCoro::Task<AIResult<QString>> ScriptedEngine::getCurModel()
{
    co_return AIResult<QString>{};
}

void ScriptedEngine::setHost(const QString &)
{
}

AITaskResult ScriptedEngine::taskInfo(const QString &taskId)
{
    AITaskResult result;
    AiTaskInfo info;
    info.taskId = taskId;
    result.setSuccessData(info);
    result.params = Json::object({{"prompt", "p"}});
    result.body = Json::object({{"type", "pixvane_txt2img"}});
    return result;
}

AITaskResult ScriptedEngine::cloudDetail(qint64 progress, qint64 waitSeconds, qint64 waitCount, const QString &alApi,
                                         const QString &alToken)
{
    AiMachineDetail detail;
    detail.progress = progress;
    detail.time = waitSeconds;
    detail.waitCount = waitCount;
    detail.alApi = alApi;
    detail.alToken = alToken;
    AITaskResult result;
    result.setSuccessData(detail);
    return result;
}

AITaskResult ScriptedEngine::privateDetail(qint64 progress, const QString &output, qint64 waitSeconds)
{
    AiTaskDetail detail;
    detail.progress = progress;
    detail.output = output;
    detail.time = waitSeconds;
    AITaskResult result;
    result.setSuccessData(detail);
    return result;
}

AITaskResult ScriptedEngine::machine(qint64 progress)
{
    AIMachineProgress value;
    value.progress = progress;
    AITaskResult result;
    result.setSuccessData(value);
    return result;
}

AITaskResult ScriptedEngine::failed(AIResultCode code, const QString &msg)
{
    AITaskResult result;
    result.code = code;
    result.msg = msg;
    return result;
}

void ScriptedEngine::serveDownloads(HttpDoubleServer &server, std::function<int()> status)
{
    server.routePrefix(QStringLiteral("/api/aiTask/download"), [status = std::move(status)](const RecordedRequest &) {
        HttpDoubleServer::Answer answer;
        // Asked anew for each request, so one route can refuse a first download and serve the
        // next.
        answer.status = status();
        answer.contentType = "image/png";
        answer.body = answer.status == 200 ? PictureFixtures::pngOf({300, 200}, Qt::darkGreen) : QByteArray();
        return answer;
    });
}
