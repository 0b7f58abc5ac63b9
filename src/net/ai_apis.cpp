#include "net/ai_apis.h"

#include "core/constants.h"
#include "net/backend_call.h"
#include "net/post_request.h"

QCoro::Task<BaseResponse<Json>> AIApis::delAITaskTrial(QString taskId)
{
    auto request = std::make_shared<PostRequest>(QStringLiteral("api/aiTask/taskDel"));
    request->addParam(QStringLiteral("task_id"), taskId.toStdString());
    co_return co_await BackendCall::post(request, {}, false);
}

QCoro::Task<BaseResponse<Json>> AIApis::delAITaskPrivate(QString taskId)
{
    auto request = std::make_shared<PostRequest>(Constants::privateHost, QString::fromLatin1(PostRequest::formContentType),
                                                 false, true, true);
    request->addParam(QStringLiteral("task_id"), taskId.toStdString());
    co_return co_await BackendCall::post(request, {}, false);
}

QCoro::Task<BaseResponse<AiTaskInfo>> AIApis::submitTask(QString type, Json job)
{
    auto request = std::make_shared<PostRequest>(QStringLiteral("api/aiTask/submit"));
    request->addParam(QStringLiteral("type"), type.toStdString());
    request->addParam(QStringLiteral("data"), QByteArray::fromStdString(job.dump()).toBase64().toStdString());
    co_return co_await BackendCall::post<AiTaskInfo>(request, &AiTaskInfo::fromJson, false);
}

QCoro::Task<BaseResponse<AiMachineDetail>> AIApis::taskInfo(Json query)
{
    auto request = std::make_shared<PostRequest>(QStringLiteral("api/aiTask/taskInfo"));
    for (const auto &[key, value] : query.items())
        request->addParam(QString::fromStdString(key), value);
    co_return co_await BackendCall::post<AiMachineDetail>(request, &AiMachineDetail::fromJson, false);
}
