/*
 * Carries a cloud job across two servers: the backend queues the task and reports on it, and the
 * machine assigned to it takes the pictures, reports progress and delivers the result. The
 * submission's result carries the request map and the descriptor, since the later steps read the
 * machine's address and the task id from their arguments and not from the engine. Each machine
 * call checks the address first and sends nothing when it is refused. A failed machine poll
 * without data says nothing final about the task, while one that carries progress -1 ends it.
 */
#include "engine/server_engine.h"

#include "core/json.h"
#include "core/log_x.h"
#include "core/redactor.h"
#include "engine/engine_picture_io.h"
#include "engine/peer_address.h"
#include "engine/stable_diffusion_const.h"
#include "engine/task_descriptor.h"
#include "engine/task_requests.h"
#include "model/typed_json.h"
#include "net/ai_apis.h"
#include "net/get_request.h"
#include "net/post_request.h"

#include <stdexcept>

namespace {

// A missing key, a value that is not text and a map that is not an object all give an empty
// string, so callers can read from a body before they have checked its shape.
QString textField(const Json &map, const char *key)
{
    const auto it = map.find(key);
    return (it != map.end() && it->is_string()) ? QString::fromStdString(it->get<std::string>()) : QString();
}

// The machine's base address from a hand-over body, when it is one a request may go to.
std::optional<QString> machineOf(const Json &body)
{
    // A missing address arrives here as empty text and goes through the same check. The warning
    // leaves the address itself out of the log.
    const std::optional<QString> base = PeerAddress::base(textField(body, "al_api"));
    if (!base)
        LogX::w(QStringLiteral("AI 机器地址无效，不发送"));
    return base;
}

AITaskResult serverNullDataFail()
{
    AITaskResult result;
    result.setNullDataFail();
    return result;
}

// A failed poll that is the machine's last word on the task: it no longer knows the task or gave
// up on it. The progress -1 it carries lets the driver end the generation instead of polling a
// task that can never finish.
AITaskResult machineGaveUp()
{
    AITaskResult result = serverNullDataFail();
    AIMachineProgress progress;
    progress.progress = -1;
    // Assigned directly, because setSuccessData would mark the failed result as a success.
    result.data = progress;
    return result;
}

} // namespace

ServerEngine::ServerEngine(AIEngineItemEntity entity, AIEngineContext context, NetX netx,
                           std::shared_ptr<const EngineFileGate> files, std::function<void(const QString &)> showToast)
    : TaskEngine(std::move(entity), std::move(context))
    , m_netx(std::move(netx))
    , m_files(std::move(files))
    , m_showToast(std::move(showToast))
{
}

QCoro::Task<AITaskResult> ServerEngine::tryConnect(std::shared_ptr<CancelToken>)
{
    auto loading = loadConfig();
    const std::shared_ptr<StableDiffusionGlobalCfg> cfg = co_await loading;
    // The list is replaced, not extended, so a repeated call still leaves exactly one model.
    cfg->stableDiffusion.modelList = {StableDiffusionModel{QString::fromLatin1(modelTitle), QString::fromLatin1(modelName),
                                                           QStringLiteral("NULL")}};
    AITaskResult result;
    result.setSuccess();
    co_return result;
}

QCoro::Task<AITaskResult> ServerEngine::setModelOption(AIOperateKey)
{
    // With a single cloud model there is nothing to switch, so the call succeeds without a
    // request.
    AITaskResult result;
    result.setSuccess();
    co_return result;
}

QCoro::Task<AIResult<QString>> ServerEngine::getCurModel()
{
    AIResult<QString> result;
    result.setSuccessData(StableDiffusionConst::modelList().first());
    co_return result;
}

void ServerEngine::setHost(const QString &)
{
    // The cloud engine talks to the backend of the build, never to an entry's host.
}

QCoro::Task<AITaskResult> ServerEngine::submit(AIOperateKey operation, Json kept, Json descriptor)
{
    // The descriptor is passed without a move because it is still needed for the result's body.
    // The task stays in a named local, here and below, for the GCC 12 reason given in
    // private_task_road.cpp.
    auto sending = AIApis(m_netx).submitTask(*TaskDescriptor::taskType(operation), descriptor, m_cancelToken);
    const BaseResponse<AiTaskInfo> response = co_await sending;
    AITaskResult result;
    if (!response.isDataOK()) {
        result.setNullDataFail();
        co_return result;
    }
    result.setSuccessData(*response.data);
    result.params = std::move(kept);
    result.body = std::move(descriptor);
    co_return result;
}

QCoro::Task<AITaskResult> ServerEngine::aiProgress(Json query)
{
    auto polling = AIApis(m_netx).taskInfo(std::move(query));
    const BaseResponse<AiMachineDetail> response = co_await polling;
    AITaskResult result;
    if (response.isDataOK())
        result.setSuccessData(*response.data);
    else
        result.setNullDataFail();
    co_return result;
}

void ServerEngine::toast(const QString &text) const
{
    // The callback is empty by default, and calling an empty std::function throws.
    if (m_showToast)
        m_showToast(text);
}

QCoro::Task<AITaskResult> ServerEngine::aiMachineFunc(AIOperateKey operation, Json body, Json request)
{
    const std::optional<QString> type = TaskDescriptor::taskType(operation);
    const std::optional<QString> machine = machineOf(body);
    // An operation without a task type is refused here together with a bad address or body, before
    // a picture is read.
    if (!type || !machine || !body.is_object()) {
        toast(QString::fromUtf8(handOverToast));
        co_return serverNullDataFail();
    }
    // Known from here on, so no log line can show it, whatever a peer echoes back.
    const QString token = textField(body, "al_token");
    // A missing token comes back as empty text, which gives the redactor nothing to hide.
    if (!token.isEmpty())
        Redactor::addSecret(token);

    // Declared outside the try because the request below needs it. The try covers filling and
    // encoding, whose exceptions become a toast and a failed result.
    std::string encoded;
    try {
        // The address and the token had to be read before this point, since body is moved into the
        // filling below.
        body["type"] = "fast";
        // Named: the filling refers to it until it ends.
        const DescriptorPictures pictures(m_netx, m_files);
        auto filling = pictures.fill(operation, std::move(body), std::move(request));
        Json filled = co_await filling;
        auto encoding = TaskRequests::encode(std::move(filled));
        encoded = co_await encoding;
    } catch (const std::exception &e) {
        LogX::w(QStringLiteral("AI 机器任务准备失败：") + QString::fromUtf8(e.what()));
        toast(QString::fromUtf8(handOverToast));
        co_return serverNullDataFail();
    }

    // The outer "type" is the operation's task type; the "fast" set above travels inside the
    // encoded data.
    auto post = TaskRequests::jsonPost(*machine + QStringLiteral("/api/aiTask/submit"),
                                   Json{{"type", type->toStdString()}, {"data", std::move(encoded)}});
    post->sendTimeout = handOverSendTimeoutMs;
    // The job goes with its pictures: its upload takes what the generation may take.
    post->overallTimeout = timeout();
    // Only its status counts; the log keeps the head of the answer, however large it is.
    auto sending = m_netx.sendBytes(post, false);
    const NetXResponse<QByteArray> response = co_await sending;
    LogX::d(QStringLiteral("resp ==> ") + (response.data ? Redactor::excerpt(QByteArrayView(*response.data)) : QStringLiteral("null")));
    AITaskResult result;
    // Both conditions count: another status fails even with a body, and so does a 200 without
    // data.
    if (response.data && response.code == 200)
        result.setSuccess();
    else
        result.setNullDataFail();
    co_return result;
}

QCoro::Task<AITaskResult> ServerEngine::aiMachineProgress(Json query, Json body, Json)
{
    const std::optional<QString> machine = machineOf(body);
    const auto id = query.find("task_id");
    if (!machine || id == query.end() || id->is_null())
        co_return serverNullDataFail();
    // The id is sent as JSON text even when the query holds it as a number.
    const QString taskId = NetXAbsRequest::textForm(*id);
    auto post = TaskRequests::jsonPost(*machine + QStringLiteral("/api/aiTask/taskInfo"), Json{{"task_id", taskId.toStdString()}});
    auto sending = m_netx.send(post, false);
    const NetXResponse<Json> response = co_await sending;
    // A lost or malformed answer fails this one poll without data, so it is not taken for the end
    // of the task.
    if (!response.data || response.code != 200 || !response.data->is_object())
        co_return serverNullDataFail();
    const Json &answer = *response.data;
    const Json replyId = answer.value("task_id", Json());
    // Only the number -1 matches; the text "-1" does not.
    if (replyId == Json(-1))
        co_return machineGaveUp();
    // Any other numeric id is refused, while a text id or none at all passes. The progress must be
    // a whole number: 45 is read, 45.5 fails the poll.
    if (replyId.is_number() || !answer.contains("progress") || !answer["progress"].is_number_integer())
        co_return serverNullDataFail();
    // A progress of -2 is turned into the same final -1 as an unknown task, so the driver has one
    // value to test.
    if (answer["progress"].get<qint64>() == -2) {
        LogX::d(QStringLiteral("-2 timeout"));
        co_return machineGaveUp();
    }
    const std::optional<AIMachineProgress> progress =
        TypedJson::tryRead<AIMachineProgress>([&] { return AIMachineProgress::fromJson(answer); });
    if (!progress)
        co_return serverNullDataFail();
    AITaskResult result;
    result.setSuccessData(*progress);
    co_return result;
}

QCoro::Task<AITaskResult> ServerEngine::downloadResult(NetX netx, Json body, QString path)
{
    const std::optional<QString> machine = machineOf(body);
    const Json id = body.value("task_id", Json());
    // Any other type, such as null or 1.5, becomes an empty id and is refused below before a
    // request is built.
    const QString taskId = id.is_string() || id.is_number_integer() ? NetXAbsRequest::textForm(id) : QString();
    AITaskResult result;
    if (!machine || taskId.isEmpty()) {
        result.setFailReason(QStringLiteral("no machine or task to download from"));
        co_return result;
    }
    auto request = std::make_shared<GetRequest>(
        TaskRequests::withQuery(*machine + QStringLiteral("/api/aiTask/download"), {{QStringLiteral("task_id"), taskId}}));
    // The limit is 256 << 20, or 268435456 bytes; it matters because the whole reply is held in
    // memory before it is written.
    request->maxReplyBytes = maxResultBytes;
    // The answer is a picture, not a text for the log.
    request->printLog = false;
    auto fetching = netx.sendBytes(request, false);
    // Not const, so that the picture's bytes can be moved into the writing instead of copied.
    NetXResponse<QByteArray> response = co_await fetching;
    if (!response.data || response.code != 200) {
        // No status at all is reported as 0, while a 404 gives "(404)".
        result.setFailReason(QStringLiteral("the result cannot be downloaded (%1)").arg(response.code.value_or(0)));
        co_return result;
    }
    auto writing = EnginePictureIO::writePicture(std::move(*response.data), path);
    // A value here is the reason for a refusal; an empty optional means the picture was written.
    const std::optional<QString> refused = co_await writing;
    if (refused) {
        LogX::w(QStringLiteral("AI 机器结果无效：") + *refused);
        result.setFailReason(*refused);
        co_return result;
    }
    result.setSuccess();
    co_return result;
}
