/*
 * Runs generation jobs on a group's task server over two requests: submit() posts the filled
 * descriptor as a form and returns the task's id, and aiProgress() asks for that id's state.
 * saveOutput() then writes the picture that a state carries as base64 text. Both requests ask the
 * host source for the address anew and check it, so a changed address counts from the next request
 * on. aiFunc() notes the log folder before the base class runs the job, because logSave() reads it
 * during the submission.
 */
#include "engine/private_engine.h"

#include "core/constants.h"
#include "core/json.h"
#include "core/log_x.h"
#include "engine/engine_file_gate.h"
#include "engine/engine_picture_io.h"
#include "engine/peer_address.h"
#include "engine/task_descriptor.h"
#include "engine/descriptor_pictures.h"
#include "engine/task_requests.h"
#include "model/ai_task_detail.h"
#include "model/ai_task_info.h"
#include "model/typed_json.h"
#include "net/get_request.h"
#include "net/post_request.h"

#include <QDateTime>
#include <QSaveFile>

#include <stdexcept>

namespace {

AITaskResult nullDataFail()
{
    AITaskResult result;
    result.setNullDataFail();
    return result;
}

// The text form of a query value that goes into the poll's address: an integer, or a text of
// digits for the task id; nothing for anything else.
std::optional<QString> integerText(const Json &value)
{
    // A negative number passes here as "-5"; the isTaskId() check in aiProgress() then refuses it
    // for its sign.
    if (value.is_number_integer())
        return QString::number(value.get<qint64>());
    // Text is handed on unchecked, so the caller has to put it through isTaskId() before it enters
    // an address.
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    return std::nullopt;
}

} // namespace

PrivateEngine::PrivateEngine(AIEngineItemEntity entity, AIEngineContext context, NetX netx,
                             std::shared_ptr<const EngineFileGate> files, HostSource privateHost)
    : TaskEngine(std::move(entity), std::move(context))
    , m_netx(std::move(netx))
    , m_files(std::move(files))
    , m_privateHost(std::move(privateHost))
{
}

// Accepts ASCII digits only, where QChar::isDigit() would also take digits of other scripts.
// "1204" passes; an empty text, "-3" and "12a" do not. The length is not limited, as the id stays
// a text and is never turned into a number.
bool PrivateEngine::isTaskId(const QString &id)
{
    if (id.isEmpty())
        return false;
    for (const QChar c : id)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// Without a host source the configuration is built from an empty address.
StableDiffusionGlobalCfg PrivateEngine::defaultConfig() const
{
    return StableDiffusionGlobalCfg::defPrivateCfg(m_privateHost ? m_privateHost() : QString());
}

QCoro::Task<AITaskResult> PrivateEngine::aiFunc(AIOperateKey operation, Json request,
                                                std::shared_ptr<CancelToken> cancelToken)
{
    const auto output = request.find("output");
    // Read before the request is moved into the base call below. A request without a text "output"
    // empties the folder, so one run's folder does not carry over to the next.
    m_logFolder = output != request.end() && output->is_string() ? QString::fromStdString(output->get<std::string>()) : QString();
    LogX::d(QStringLiteral("日志输出文件夹 ") + m_logFolder);
    auto running = AbsAIEngine::aiFunc(operation, std::move(request), std::move(cancelToken));
    co_return co_await running;
}

QCoro::Task<AITaskResult> PrivateEngine::tryConnect(std::shared_ptr<CancelToken>)
{
    auto loading = loadConfig();
    co_await loading;
    AITaskResult result;
    result.setSuccess();
    co_return result;
}

QCoro::Task<AITaskResult> PrivateEngine::setModelOption(AIOperateKey)
{
    // The task server chooses its own model.
    AITaskResult result;
    result.setSuccess();
    co_return result;
}

QCoro::Task<AIResult<QString>> PrivateEngine::getCurModel()
{
    // No model to name: the task server chooses its own.
    co_return AIResult<QString>{};
}

void PrivateEngine::setHost(const QString &)
{
    // The address is the group's, from the log-in, never an entry's.
}

QCoro::Task<AITaskResult> PrivateEngine::submit(AIOperateKey operation, Json kept, Json descriptor)
{
    // A bad address throws here, before any picture is prepared, while aiProgress() reports the
    // same case as a failed result.
    const std::optional<QString> host = PeerAddress::base(m_privateHost ? m_privateHost() : QString());
    if (!host)
        throw std::runtime_error("the group's task server has no http or https address");

    // Named: the filling refers to it until it ends.
    const DescriptorPictures pictures(m_netx, m_files);
    auto filling = pictures.fill(operation, std::move(descriptor), std::move(kept));
    Json filled = co_await filling;
    // The filled descriptor is turned into text because it travels as one form field, "detail",
    // beside "task_type".
    auto encoding = TaskRequests::encode(std::move(filled));
    std::string detail = co_await encoding;

    const QString type = *TaskDescriptor::taskType(operation);
    auto request = std::make_shared<PostRequest>(*host + QStringLiteral("/task/submit"),
                                                 QString::fromLatin1(PostRequest::formContentType),
                                                 /*needPublicParams=*/false, /*printLog=*/false, /*useOriginalUrl=*/true);
    request->headers["accept"] = "application/json";
    request->params["task_type"] = type.toStdString();
    request->params["detail"] = std::move(detail);
    request->cancelToken = m_cancelToken;
    // The job goes with its pictures: its upload takes what the generation may take.
    request->overallTimeout = timeout();
    // Written before the sending, so the parameters are on disk even when the request fails.
    // logSave() makes the same test, but testing here spares the dump of a large map.
    if (Constants::logConsole())
        logSave(QString::fromStdString(request->params.dump()));

    auto sending = m_netx.send(request, false);
    const NetXResponse<Json> response = co_await sending;
    AITaskResult result;
    // A cancelled request also lands in this branch, and its code is what tells the user's cancel
    // from a failed submission.
    if (!response.data || response.code != 200) {
        if (response.code == NetX::cancelledCode)
            result.setCancelFail();
        else
            result.setNullDataFail();
        co_return result;
    }
    const Json &answer = *response.data;
    // value() throws on anything but an object, so each level is tested first and a reply of
    // another shape ends as a null id.
    const Json data = answer.is_object() ? answer.value("data", Json()) : Json();
    const Json id = data.is_object() ? data.value("task_id", Json()) : Json();
    // The id must arrive as a JSON string: "57" is taken, the number 57 is refused.
    if (!id.is_string() || !isTaskId(QString::fromStdString(id.get<std::string>())))
        throw std::runtime_error("the task server's answer holds no task id of digits");
    result.setSuccessData(AiTaskInfo{QString::fromStdString(id.get<std::string>()), QString()});
    co_return result;
}

QCoro::Task<AITaskResult> PrivateEngine::aiProgress(Json query)
{
    const std::optional<QString> host = PeerAddress::base(m_privateHost ? m_privateHost() : QString());
    // The query has to be a JSON object, as value() throws otherwise; a missing "task_id" becomes
    // null and fails the check below.
    const std::optional<QString> taskId = integerText(query.value("task_id", Json()));
    AITaskResult result;
    if (!host || !taskId || !isTaskId(*taskId)) {
        result.setFailReason(QStringLiteral("no task server address or no task id of digits"));
        co_return result;
    }
    QList<std::pair<QString, QString>> pairs = {{QStringLiteral("task_id"), *taskId}};
    const Json lastTotal = query.value("last_total", Json());
    const Json lastTime = query.value("last_time", Json());
    // The two values go as a pair: if either is present both are sent, and a query with neither
    // asks by task id alone.
    if (!lastTotal.is_null() || !lastTime.is_null()) {
        pairs.append({QStringLiteral("last_total"), NetXAbsRequest::textForm(lastTotal)});
        pairs.append({QStringLiteral("last_time"), NetXAbsRequest::textForm(lastTime)});
    }
    auto request = std::make_shared<GetRequest>(TaskRequests::withQuery(*host + QStringLiteral("/task/info"), pairs));
    auto sending = m_netx.send(request, false);
    const NetXResponse<Json> response = co_await sending;
    if (!response.data || response.code != 200)
        co_return nullDataFail();
    const Json &answer = *response.data;
    const Json data = answer.is_object() ? answer.value("data", Json()) : Json();
    QString error;
    // A reply that does not read as a task state becomes a failed result with the reader's error
    // text.
    const std::optional<AiTaskDetail> detail =
        TypedJson::tryRead<AiTaskDetail>([&] { return AiTaskDetail::fromJson(data); }, &error);
    if (!detail) {
        result.setFailReason(QStringLiteral("the task server's answer is not a task state: ") + error);
        co_return result;
    }
    result.setSuccessData(*detail);
    co_return result;
}

QCoro::Task<AITaskResult> PrivateEngine::saveOutput(AiTaskDetail detail, QString path)
{
    AITaskResult result;
    if (detail.output.isEmpty()) {
        result.setFailReason(QStringLiteral("the task server sent no picture"));
        co_return result;
    }
    // Base64 is plain ASCII, so Latin-1 loses nothing and takes half the room of the UTF-16 text,
    // which is then released.
    QByteArray text = detail.output.toLatin1();
    detail.output.clear();
    // Taken before the move below, which would leave the text empty by the time its size is read.
    const qsizetype size = text.size();
    auto writing = EnginePictureIO::writeBase64Picture(EnginePictureIO::AnswerPicture{std::move(text), 0, size}, path);
    const std::optional<QString> refused = co_await writing;
    if (refused) {
        LogX::w(QStringLiteral("私有化任务结果无效：") + *refused);
        result.setFailReason(*refused);
        co_return result;
    }
    result.setSuccess();
    co_return result;
}

void PrivateEngine::logSave(const QString &text) const
{
    if (!Constants::logConsole())
        return;
    // The folder comes with the request map: only the program's own folders are written to.
    if (!m_files || !m_files->mayWriteIn(m_logFolder)) {
        LogX::d(QStringLiteral("日志保存失败"));
        return;
    }
    QString folder = m_logFolder;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    // Milliseconds padded to microseconds: 1234 ms names the file "1234000_params.json".
    const qint64 micros = QDateTime::currentMSecsSinceEpoch() * 1000;
    QSaveFile file(folder + QString::number(micros) + QStringLiteral("_params.json"));
    const QByteArray bytes = text.toUtf8();
    // QSaveFile puts the file in place only at commit(), so a failed write leaves no partial log.
    // A failure is only logged and the submission goes on.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        LogX::d(QStringLiteral("日志保存失败"));
}
