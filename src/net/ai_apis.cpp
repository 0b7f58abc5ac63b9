/*
 * Sends the calls that delete, submit and poll AI tasks. Each method fills a PostRequest and
 * awaits BackendCall::post(), passing a fromJson reader where a typed answer is wanted and none
 * where the raw Json will do. Arguments are taken by value, so they stay valid inside the
 * coroutine after the caller has moved on.
 */
#include "net/ai_apis.h"

#include "core/constants.h"
#include "core/json.h"
#include "net/backend_call.h"
#include "net/post_request.h"

AIApis::AIApis(NetX netx)
    : m_netx(std::move(netx))
{
}

QCoro::Task<BaseResponse<Json>> AIApis::delAITaskTrial(QString taskId) const
{
    auto request = std::make_shared<PostRequest>(QStringLiteral("api/aiTask/taskDel"));
    request->addParam(QStringLiteral("task_id"), taskId.toStdString());
    co_return co_await BackendCall::post(m_netx, request, {}, false);
}

QCoro::Task<BaseResponse<Json>> AIApis::delAITaskPrivate(QString taskId) const
{
    // The address is read when the call starts; AccountManager::setLoginData() sets it to the
    // local engine.
    auto request = std::make_shared<PostRequest>(Constants::privateHost, QString::fromLatin1(PostRequest::formContentType),
                                                 false, true, true);
    request->addParam(QStringLiteral("task_id"), taskId.toStdString());
    co_return co_await BackendCall::post(m_netx, request, {}, false);
}

QCoro::Task<BaseResponse<AiTaskInfo>> AIApis::submitTask(QString type, Json job,
                                                         std::shared_ptr<CancelToken> cancelToken) const
{
    auto request = std::make_shared<PostRequest>(QStringLiteral("api/aiTask/submit"));
    request->cancelToken = std::move(cancelToken);
    request->addParam(QStringLiteral("type"), type.toStdString());
    // An empty object, for instance, dumps to "{}" and is sent as "e30=".
    request->addParam(QStringLiteral("data"), QByteArray::fromStdString(job.dump()).toBase64().toStdString());
    co_return co_await BackendCall::post<AiTaskInfo>(m_netx, request, &AiTaskInfo::fromJson, false);
}

QCoro::Task<BaseResponse<AiMachineDetail>> AIApis::taskInfo(Json query) const
{
    auto request = std::make_shared<PostRequest>(QStringLiteral("api/aiTask/taskInfo"));
    // Values are passed on as Json, keeping their types; only the keys are converted.
    for (const auto &[key, value] : query.items())
        request->addParam(QString::fromStdString(key), value);
    co_return co_await BackendCall::post<AiMachineDetail>(m_netx, request, &AiMachineDetail::fromJson, false);
}
