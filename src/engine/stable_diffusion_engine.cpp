/*
 * Runs picture operations on a Stable Diffusion web service over HTTP. runOperation picks a
 * coroutine, which builds a JSON payload and a PictureJsonBody holding its input pictures; the two
 * must travel together to post, which sends them and extracts the returned picture. postAndWrite
 * then writes that picture to the path kept under "ai". Ends such as a cancel travel back as an
 * AITaskResult, while unreadable input or a malformed answer throws OperationError, which
 * runOperation turns into a failed result. Connecting and switching checkpoints run outside that
 * catch and report their errors themselves.
 */
#include "engine/stable_diffusion_engine.h"

#include "core/json.h"
#include "core/json_reader.h"
#include "core/log_x.h"
#include "engine/engine_host.h"
#include "engine/engine_picture_io.h"
#include "engine/stable_diffusion_payloads.h"
#include "net/answer_text.h"
#include "net/cancel_token.h"
#include "net/get_request.h"
#include "net/net_settings.h"
#include "net/post_request.h"

#include <QUrl>

#include <stdexcept>

namespace {

constexpr int unprocessableStatus = 422;

// Ends an operation as a failure with its reason: an input that cannot be read, an answer of the
// wrong form. Thrown only inside the operation's own coroutines and caught in runOperation.
class OperationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The reason is stored as UTF-8 and read back with fromUtf8 in runOperation, so the two must stay
// in step. As this does not return, callers may dereference an optional straight after their
// failed check.
[[noreturn]] void failOperation(const QString &reason)
{
    throw OperationError(reason.toStdString());
}

// No status at all counts as not ok. Both ends are included: 200 and 299 pass, 302 does not.
bool statusOk(const std::optional<int> &code)
{
    return code && *code >= 200 && *code <= 299;
}

// A missing key and a value of another type both give a null string instead of throwing: {"ai": 5}
// reads as empty, not as "5".
QString textOf(const Json &map, const char *key)
{
    const auto it = map.find(key);
    return (it != map.end() && it->is_string()) ? QString::fromStdString(it->get<std::string>()) : QString();
}

// The service refuses always-on scripts it does not have with 422 "Script 'controlnet' not found":
// ControlNet is not installed. `answer` is that refusal's body, read.
bool controlNetMissing(const Json &answer)
{
    // Json::value throws on anything but an object, so a body that is an array, a string or null
    // has to leave here.
    if (!answer.is_object())
        return false;
    // Dumping the value lets the search work whether "detail" is a plain string or a nested list.
    // An absent "detail" dumps as "null" and matches neither word.
    const QString detail = QString::fromStdString(answer.value("detail", Json()).dump());
    return detail.contains(QLatin1String("controlnet"), Qt::CaseInsensitive)
        && detail.contains(QLatin1String("not found"), Qt::CaseInsensitive);
}

// The limit is set on each phase separately, so 5000 allows 5 seconds to connect, 5 to send and 5
// to receive, not 5 in total.
std::shared_ptr<GetRequest> getRequest(const QString &url, int timeoutMs)
{
    auto request = std::make_shared<GetRequest>(url);
    request->contentType = QStringLiteral("application/json");
    request->connectTimeout = timeoutMs;
    request->sendTimeout = timeoutMs;
    request->receiveTimeout = timeoutMs;
    return request;
}

// Sets no timeouts; post and setModelOption each put their own on the request before sending it.
std::shared_ptr<PostRequest> jsonPost(const QString &url, Json payload)
{
    auto request = std::make_shared<PostRequest>(url, QStringLiteral("application/json; charset=utf-8"),
                                                  /*needPublicParams=*/false, /*printLog=*/true,
                                                  /*useOriginalUrl=*/true);
    request->params = std::move(payload);
    request->headers["accept"] = "application/json";
    return request;
}

// A ControlNet unit; every unit is switched on, as the extension's later releases skip a unit
// that does not say so.
Json unit(std::initializer_list<std::pair<const char *, Json>> fields)
{
    Json out = Json::object();
    // Set before the fields are copied in, so a caller that passed its own "enabled" would
    // override it.
    out["enabled"] = true;
    for (const auto &[key, value] : fields)
        out[key] = value;
    return out;
}

// A unit that needs no model names the service's own "no model": later releases refuse null.
constexpr const char *noModel = "None";
// This name is looked up in the service's model list before use, whereas the inpaint model below
// is sent exactly as written.
constexpr const char *styleModel = "ip-adapter-plus_sd15 [c817b455]";
constexpr const char *inpaintModel = "control_v11p_sd15_inpaint [ebff9138]";
constexpr const char *expandUpscaler = "SwinIR_4x";

} // namespace

// What prepare hands to an operation. The header only declares it, which keeps the payload types
// out of that header.
struct StableDiffusionEngine::Prepared {
    // The result of originOf, so a route such as "/sdapi/v1/txt2img" can be appended directly.
    QString origin;
    StableDiffusionPayloads::Settings settings;
};

StableDiffusionEngine::StableDiffusionEngine(AIEngineItemEntity entity, AIEngineContext context, NetX netx)
    : AbsAIEngine(std::move(entity), std::move(context))
    , m_netx(std::move(netx))
{
}

std::optional<QString> StableDiffusionEngine::originOf(const QString &host)
{
    return EngineHost::originOf(host);
}

// Works on the loaded configuration object and changes it in place: first the host, then, once the
// whole answer has been read, the model list.
QCoro::Task<AITaskResult> StableDiffusionEngine::tryConnect(std::shared_ptr<CancelToken> cancelToken)
{
    auto loading = loadConfig();
    const std::shared_ptr<StableDiffusionGlobalCfg> cfg = co_await loading;
    AITaskResult result;
    const std::optional<QString> origin = originOf(cfg->stableDiffusion.host);
    if (!origin) {
        result.setFailReason(QStringLiteral("not an http or https address: ") + cfg->stableDiffusion.host);
        co_return result;
    }
    // Written back before the request goes out, so the host stays cut to its origin even when the
    // connection then fails.
    cfg->stableDiffusion.host = *origin;

    auto request = getRequest(*origin + QStringLiteral("/sdapi/v1/sd-models"), connectTestTimeoutMs);
    request->cancelToken = std::move(cancelToken);
    auto sending = m_netx.send(request, false);
    const NetXResponse<Json> response = co_await sending;
    // A cancel is told apart from a dead or silent service by the response code alone; both arrive
    // without data.
    if (!response.data) {
        if (response.code == NetX::cancelledCode)
            result.setCancelFail();
        else
            result.setNullDataFail();
        co_return result;
    }
    // Plain exceptions are used instead of failOperation because runOperation's catch is not on
    // this path; the catch below also takes what fromJson may throw.
    try {
        if (!response.data->is_array())
            throw std::runtime_error("the model list is not a JSON array");
        // Models are gathered in a local list first, so a bad item halfway through leaves the
        // stored list as it was.
        QList<StableDiffusionModel> models;
        for (const Json &item : *response.data) {
            if (!item.is_object())
                throw std::runtime_error("a model of the list is not a JSON object");
            models.append(StableDiffusionModel::fromJson(item));
        }
        if (models.isEmpty())
            cfg->stableDiffusion.modelList.append(StableDiffusionModel{QStringLiteral("NULL"), QStringLiteral("NULL"),
                                                                       QStringLiteral("NULL")});
        else
            cfg->stableDiffusion.modelList = std::move(models);
        // Reached for an empty array too: a service that has no models still counts as connected.
        result.setSuccess();
    } catch (const std::exception &e) {
        result.setFailReason(QString::fromUtf8(e.what()));
        LogX::e(QStringLiteral("引擎连接异常：") + QString::fromUtf8(e.what()));
    }
    co_return result;
}

// Reads the configuration already in memory and does not load it. Without one, or with a host that
// originOf refuses, the caller gets the default result, with no request sent.
QCoro::Task<AIResult<QString>> StableDiffusionEngine::getCurModel()
{
    AIResult<QString> result;
    const std::shared_ptr<StableDiffusionGlobalCfg> cfg = m_cfg;
    const std::optional<QString> origin = cfg ? originOf(cfg->stableDiffusion.host) : std::nullopt;
    if (!origin)
        co_return result;
    auto sending = m_netx.send(getRequest(*origin + QStringLiteral("/sdapi/v1/options"), 5000), false);
    const NetXResponse<Json> response = co_await sending;
    if (!response.data) {
        result.setNullDataFail();
        co_return result;
    }
    // The object check must come first, as value() throws on other JSON types. A checkpoint that
    // is null or not a string ends as a failure as well.
    if (!response.data->is_object() || !response.data->value("sd_model_checkpoint", Json()).is_string()) {
        result.setFailReason(QStringLiteral("the options carry no checkpoint"));
        co_return result;
    }
    QString checkpoint = textOf(*response.data, "sd_model_checkpoint");
    // The service's text may carry more than the name, so a prefix is enough: "abc.safetensors
    // [12ab]" becomes "abc" when the list holds "abc". The first match in list order wins; without
    // a match the service's full text is returned.
    for (const StableDiffusionModel &model : cfg->stableDiffusion.modelList) {
        if (checkpoint.startsWith(model.model_name)) {
            checkpoint = model.model_name;
            break;
        }
    }
    result.setSuccessData(checkpoint);
    co_return result;
}

// Fetches the service's current options, replaces the two checkpoint fields and posts the whole
// object back. It needs a loaded configuration whose model list contains the wanted model, since
// the title and hash are taken from there.
QCoro::Task<AITaskResult> StableDiffusionEngine::setModelOption(AIOperateKey operation)
{
    AITaskResult result;
    const std::shared_ptr<StableDiffusionGlobalCfg> cfg = m_cfg;
    const std::optional<QString> origin = cfg ? originOf(cfg->stableDiffusion.host) : std::nullopt;
    if (!origin)
        co_return result;
    const QString url = *origin + QStringLiteral("/sdapi/v1/options");
    auto reading = m_netx.send(getRequest(url, 5000), false);
    NetXResponse<Json> options = co_await reading;
    if (!options.data) {
        result.setNullDataFail();
        co_return result;
    }
    const StableDiffusionAdvanceCfg *entry = cfg->advanced(operation);
    if (!options.data->is_object() || !entry) {
        result.setFailReason(QStringLiteral("no options or no settings for ") + AIOperateKeyExtension::name(operation));
        co_return result;
    }
    // Settings without a model are looked up as an empty name. When no entry matches, the
    // operation ends before anything is posted, so the service keeps its checkpoint.
    const QString wanted = entry->model.value_or(QString());
    // Points into the configuration's list, so it must be used up before the next co_await: the
    // list could be replaced while this coroutine is suspended.
    const StableDiffusionModel *model = nullptr;
    for (const StableDiffusionModel &candidate : cfg->stableDiffusion.modelList) {
        if (candidate.model_name == wanted) {
            model = &candidate;
            break;
        }
    }
    if (!model) {
        result.setNullDataFail();
        co_return result;
    }
    // The fetched options go back as they came apart from these two fields, so the user's other
    // settings on the service keep their values.
    Json body = std::move(*options.data);
    body["sd_model_checkpoint"] = model->title.toStdString();
    body["sd_checkpoint_hash"] = model->sha256.toStdString();
    auto request = jsonPost(url, std::move(body));
    // Connecting and sending get 15000 ms each and the answer 180000 ms; the overall limit set
    // below comes to 195000 ms.
    request->connectTimeout = optionsPostConnectMs;
    request->sendTimeout = optionsPostConnectMs;
    request->receiveTimeout = optionsPostReceiveMs;
    // The service answers once the checkpoint is loaded, after one long pause.
    request->overallTimeout = optionsPostConnectMs + optionsPostReceiveMs;
    auto posting = m_netx.send(request, false);
    const NetXResponse<Json> answer = co_await posting;
    // Stricter than statusOk: only 200 with a readable body counts as switched. The content of the
    // body is not looked at.
    if (answer.data && answer.code == 200)
        result.setSuccess();
    else
        result.setNullDataFail();
    co_return result;
}

// Keeps the entity's host and the loaded configuration's host equal. Before a configuration is
// loaded, neither is changed. The text is stored as given, since the methods that send requests
// pass it through originOf first.
void StableDiffusionEngine::setHost(const QString &host)
{
    if (!m_cfg)
        return;
    if (m_entity.stableDiffusionCfg)
        m_entity.stableDiffusionCfg->host = host;
    m_cfg->stableDiffusion.host = host;
}

// Sends nothing and ignores the query; the caller gets a default result.
QCoro::Task<AITaskResult> StableDiffusionEngine::aiProgress(Json)
{
    co_return AITaskResult{};
}

QCoro::Task<AITaskResult> StableDiffusionEngine::runOperation(AIOperateKey operation, Json kept, QString settingsKey)
{
    // Each branch awaits its coroutine inside this try, because a coroutine's exception surfaces
    // at the co_await. Returning the task unawaited would let OperationError slip past the catch.
    // Exceptions of other types are not caught here.
    try {
        switch (operation) {
        // Both operations take the same route: the input already holds the enlarged or marked
        // picture and its mask.
        case AIOperateKey::repaint:
        case AIOperateKey::expand_pic: {
            auto running = expand(std::move(kept), settingsKey);
            co_return co_await running;
        }
        case AIOperateKey::similarity_graph: {
            auto running = inpaint(std::move(kept), settingsKey);
            co_return co_await running;
        }
        case AIOperateKey::line_draft_coloring: {
            auto running = draftColoring(std::move(kept), settingsKey);
            co_return co_await running;
        }
        case AIOperateKey::text_to_pic: {
            auto running = txt2img(std::move(kept), settingsKey);
            co_return co_await running;
        }
        case AIOperateKey::non_destructive: {
            // Copied out in a statement of its own: the order in which arguments are evaluated is
            // not fixed, so reading the factor inside the call could find the map already moved
            // from.
            const Json factor = kept.value("upscaling_resize", Json());
            auto running = upscale(std::move(kept), settingsKey, factor);
            co_return co_await running;
        }
        case AIOperateKey::fix_hd: {
            // Same upscale as above, but this operation keeps its factor under another key, which
            // is why upscale takes the factor as an argument. An absent key gives null.
            const Json factor = kept.value("upscale_rate", Json());
            auto running = upscale(std::move(kept), settingsKey, factor);
            co_return co_await running;
        }
        case AIOperateKey::art_fusion: {
            auto running = artFusion(std::move(kept), settingsKey);
            co_return co_await running;
        }
        // An operation without a branch falls through to the default result at the end, with no
        // request sent.
        default:
            break;
        }
    } catch (const OperationError &e) {
        LogX::e(QStringLiteral("SD 生成失败：") + QString::fromUtf8(e.what()));
        AITaskResult result;
        result.setFailReason(QString::fromUtf8(e.what()));
        co_return result;
    }
    co_return AITaskResult{};
}

// Operations that use it await it first, so a bad host or missing settings stop them before a
// picture is opened or a request is sent.
QCoro::Task<StableDiffusionEngine::Prepared> StableDiffusionEngine::prepare(QString settingsKey)
{
    auto loading = loadConfig(true);
    const std::shared_ptr<StableDiffusionGlobalCfg> cfg = co_await loading;
    // Worked out anew for each operation, as the host just loaded may still carry a path that
    // tryConnect cut off only in memory.
    const std::optional<QString> origin = originOf(cfg->stableDiffusion.host);
    if (!origin)
        failOperation(QStringLiteral("not an http or https address: ") + cfg->stableDiffusion.host);
    // The lookup goes by the settings key, not by the operation, so the caller decides which entry
    // applies.
    const auto entry = cfg->advanceds.find(settingsKey.toStdString());
    if (entry == cfg->advanceds.end())
        failOperation(QStringLiteral("no settings for ") + settingsKey);
    co_return Prepared{*origin, StableDiffusionPayloads::settingsOf(entry->second)};
}

namespace {

// An input picture file, read while its request's body is made.
struct InputFile {
    QString path;
    // Taken when the file is checked and handed on with the path; the picture's bytes are not held
    // here.
    qint64 size = 0;
};

// The map is read before the first suspension; after it only the key is needed, for the message,
// and callers pass string literals. A missing key is tried as an empty path.
QCoro::Task<InputFile> inputPicture(const Json &map, const char *key)
{
    const QString path = textOf(map, key);
    auto opening = EnginePictureIO::readableSize(path);
    const std::optional<qint64> size = co_await opening;
    if (!size)
        failOperation(QStringLiteral("the input picture cannot be read: ") + QString::fromLatin1(key) + QStringLiteral(" = ") + path);
    co_return InputFile{path, *size};
}

// Registers the file with the body and returns the JSON value that marks its place. That value
// must end up in a payload sent with this same PictureJsonBody.
Json addFile(PictureJsonBody &pictures, const InputFile &file)
{
    return pictures.addFile(file.path, file.size);
}

} // namespace

// Ends in one of three ways: the picture, an AITaskResult for a cancel, a missing answer or a bad
// status, or an OperationError when a good status brings no picture.
QCoro::Task<StableDiffusionEngine::Step<EnginePictureIO::AnswerPicture>>
StableDiffusionEngine::post(QString origin, QString path, Json payload, PictureJsonBody pictures, ScriptRefusal refusal)
{
    // The params hold the form made for the log; the bytes that go out come from the stream set as
    // the body below.
    auto request = jsonPost(origin + path, pictures.logged(payload));
    // The body is made while it is sent, its pictures encoded on the thread pool.
    request->body = pictures.stream(payload);
    request->receiveTimeout = m_timeout;
    // The generation's own limit holds for the whole exchange too, however the answer trickles.
    request->overallTimeout = m_timeout;
    request->cancelToken = m_cancelToken;
    // Lets a refusal arrive together with its body, which the ControlNet check below has to read.
    request->answerErrorStatus = true;
    // The answer is taken as bytes: the picture inside it is read out without a document of the
    // whole answer, which would hold the picture twice more.
    auto sending = m_netx.sendBytes(request, false);
    NetXResponse<QByteArray> response = co_await sending;
    AITaskResult result;
    if (!response.data) {
        if (response.code == NetX::cancelledCode)
            result.setCancelFail();
        else
            result.setNullDataFail();
        co_return result;
    }
    // Must be computed before the data is moved out below, as it depends on the answer's size.
    JsonReader::Limits limits = NetSettings::answerLimits(request->replyCap(), response.data->size());
    // Shares the generation's cancel flag with the reader, so a cancel also ends the reading of a
    // large answer.
    if (m_cancelToken)
        limits.cancel = m_cancelToken->flag();
    if (!statusOk(response.code)) {
        bool noControlNet = false;
        // The body is worth reading only for callers that asked for this distinction. For
        // colouring, a 422 whose detail is "Script 'controlnet' not found" ends as missing
        // ControlNet; a 500, or the same 422 during expand, ends as a plain failure.
        if (refusal == ScriptRefusal::noControlNet && *response.code == unprocessableStatus) {
            // Read as any answer: within the cap's room, its malformed UTF-8 replaced, off the
            // window's thread when large, ended by the generation's cancel.
            auto reading = AnswerText::readJson(std::move(*response.data), request->replyCap(), limits.cancel);
            const JsonReader::Reading refusalRead = co_await reading;
            noControlNet = controlNetMissing(refusalRead.value);
        }
        if (noControlNet)
            result.setNoControlNetFail();
        else
            result.setNullDataFail();
        co_return result;
    }
    // The upscale route returns one string under "image", the generation routes a list under
    // "images"; the end of the path tells which form to expect.
    const bool single = path.endsWith(QLatin1String("extra-single-image"));
    auto reading = EnginePictureIO::pictureOfAnswer(std::move(*response.data), single ? QStringLiteral("image") : QStringLiteral("images"),
                                                    single, std::move(limits));
    std::optional<EnginePictureIO::AnswerPicture> picture = co_await reading;
    // A reader stopped by a cancel also yields no picture. This check has to come before the throw
    // below, or the user's own cancel would be reported as a broken answer.
    if (!picture && m_cancelToken && m_cancelToken->isCancelled()) {
        result.setCancelFail();
        co_return result;
    }
    if (!picture)
        failOperation(QStringLiteral("the answer holds no picture"));
    co_return std::move(*picture);
}

QCoro::Task<AITaskResult> StableDiffusionEngine::postAndWrite(QString origin, QString path, Json payload,
                                                              PictureJsonBody pictures, QString aiPath,
                                                              ScriptRefusal refusal)
{
    auto posting = post(origin, path, std::move(payload), std::move(pictures), refusal);
    Step<EnginePictureIO::AnswerPicture> answer = co_await posting;
    // A cancel or failure is passed on unchanged, and nothing is written to the result path.
    if (auto *ended = std::get_if<AITaskResult>(&answer))
        co_return *ended;
    auto writing = EnginePictureIO::writeBase64Picture(std::move(std::get<EnginePictureIO::AnswerPicture>(answer)), aiPath);
    // The optional works the other way round from the others here: a value is the reason the
    // picture was refused, and empty means it was written.
    const std::optional<QString> refused = co_await writing;
    if (refused)
        failOperation(*refused);
    AITaskResult result;
    result.setSuccess();
    co_return result;
}

QCoro::Task<AITaskResult> StableDiffusionEngine::txt2img(Json map, QString settingsKey)
{
    auto preparing = prepare(settingsKey);
    const Prepared prepared = co_await preparing;
    Json payload = StableDiffusionPayloads::txt2img(map, prepared.settings);
    // Set after the payload is built, so it replaces any value the builder gave this field. No
    // picture goes in, hence the empty body passed below.
    payload["init_images"] = Json::array();
    auto posting = postAndWrite(prepared.origin, QStringLiteral("/sdapi/v1/txt2img"), std::move(payload), {}, textOf(map, "ai"));
    co_return co_await posting;
}

// Sends the picture under "img" to the img2img route.
QCoro::Task<AITaskResult> StableDiffusionEngine::inpaint(Json map, QString settingsKey)
{
    auto preparing = prepare(settingsKey);
    const Prepared prepared = co_await preparing;
    auto reading = inputPicture(map, "img");
    PictureJsonBody pictures;
    // The returned value goes into the payload while the file itself stays registered in
    // `pictures`; both are then moved into the same post.
    Json picture = addFile(pictures, co_await reading);
    Json payload = StableDiffusionPayloads::img2img(map, prepared.settings, std::move(picture));
    auto posting = postAndWrite(prepared.origin, QStringLiteral("/sdapi/v1/img2img"), std::move(payload),
                                std::move(pictures), textOf(map, "ai"));
    co_return co_await posting;
}

QCoro::Task<AITaskResult> StableDiffusionEngine::upscale(Json map, QString settingsKey, Json upscalingResize,
                                                         std::optional<EnginePictureIO::AnswerPicture> handedOn)
{
    // Loads directly instead of through prepare, as only the origin is needed; a missing settings
    // entry therefore does not stop an upscale.
    auto loading = loadConfig(true);
    const std::shared_ptr<StableDiffusionGlobalCfg> cfg = co_await loading;
    const std::optional<QString> origin = originOf(cfg->stableDiffusion.host);
    if (!origin)
        failOperation(QStringLiteral("not an http or https address: ") + cfg->stableDiffusion.host);
    PictureJsonBody pictures;
    Json picture;
    // With a handed-on picture "img" is not opened, which matters because in expand's map that key
    // names the reference picture, not the one to enlarge.
    if (handedOn) {
        // The chained upscale of expand: the expanded picture's text goes on as the service sent it.
        picture = pictures.addBase64(handedOn->holder, handedOn->text());
    } else {
        auto reading = inputPicture(map, "img");
        picture = addFile(pictures, co_await reading);
    }
    // The list of upscalers is requested only for a string. An absent or null upscaler goes into
    // the payload unchanged.
    Json upscaler = map.value("upscaler_1", Json());
    if (upscaler.is_string()) {
        auto naming = upscalerNamed(*origin, QString::fromStdString(upscaler.get<std::string>()));
        const QString named = co_await naming;
        upscaler = named.toStdString();
    }
    Json payload = StableDiffusionPayloads::extraSingleImage(upscalingResize, upscaler, std::move(picture));
    auto posting = postAndWrite(*origin, QStringLiteral("/sdapi/v1/extra-single-image"), std::move(payload),
                                std::move(pictures), textOf(map, "ai"));
    co_return co_await posting;
}

QCoro::Task<StableDiffusionEngine::Step<QStringList>> StableDiffusionEngine::controlNetModels(QString origin)
{
    auto sending = m_netx.send(getRequest(origin + QStringLiteral("/controlnet/model_list?update=true"), 5000), false);
    const NetXResponse<Json> response = co_await sending;
    AITaskResult result;
    // No usable answer is taken to mean that ControlNet is not installed, while an answer that
    // lists nothing means it is there without models. The two give the user different messages.
    if (!response.data) {
        result.setNoControlNetFail();
        co_return result;
    }
    QStringList models;
    // A null answer, or an object without a "model_list" array, leaves the list empty and ends as
    // missing models. Any other JSON type is an answer of the wrong form and throws.
    if (response.data->is_object()) {
        const auto list = response.data->find("model_list");
        if (list != response.data->end() && list->is_array())
            for (const Json &item : *list)
                models.append(item.is_string() ? QString::fromStdString(item.get<std::string>())
                                               : QString::fromStdString(item.dump()));
    } else if (!response.data->is_null()) {
        failOperation(QStringLiteral("the ControlNet model list is not a JSON object"));
    }
    if (models.isEmpty()) {
        result.setNoControlNetModelFail();
        co_return result;
    }
    co_return models;
}

// Does not end the operation on a failed request: the names just stay empty, and whenever
// matchUpscaler finds nothing, the wanted name is sent as it is.
QCoro::Task<QString> StableDiffusionEngine::upscalerNamed(QString origin, QString wanted)
{
    auto sending = m_netx.send(getRequest(origin + QStringLiteral("/sdapi/v1/upscalers"), 5000), false);
    const NetXResponse<Json> response = co_await sending;
    QStringList names;
    if (response.data && response.data->is_array())
        for (const Json &item : *response.data)
            if (item.is_object())
                names.append(textOf(item, "name"));
    co_return StableDiffusionPayloads::matchUpscaler(names, wanted).value_or(wanted);
}

QCoro::Task<AITaskResult> StableDiffusionEngine::draftColoring(Json map, QString settingsKey)
{
    auto preparing = prepare(settingsKey);
    const Prepared prepared = co_await preparing;
    auto listing = controlNetModels(prepared.origin);
    const Step<QStringList> models = co_await listing;
    // After this return the variant is sure to hold the list, so the std::get below cannot throw.
    if (auto *ended = std::get_if<AITaskResult>(&models))
        co_return *ended;
    // Searches for both spellings and keeps the service's full entry, because the payload must
    // name the model as the service lists it.
    const std::optional<QString> model = StableDiffusionPayloads::firstContaining(
        std::get<QStringList>(models), {QStringLiteral("canny"), QStringLiteral("Canny")});
    if (!model) {
        AITaskResult result;
        result.setNoControlNetModelFail();
        co_return result;
    }
    auto reading = inputPicture(map, "img");
    const InputFile picture = co_await reading;
    PictureJsonBody pictures;
    Json payload = StableDiffusionPayloads::txt2img(map, prepared.settings);
    // The same file is registered twice, here as ControlNet's input and below as the initial
    // image, since each place in the payload needs its own entry.
    payload["alwayson_scripts"] = StableDiffusionPayloads::controlNetScripts(
        Json::array({unit({{"input_image", addFile(pictures, picture)}, {"module", "canny"}, {"model", model->toStdString()}})}));
    payload["init_images"] = Json::array({addFile(pictures, picture)});
    auto posting = postAndWrite(prepared.origin, QStringLiteral("/sdapi/v1/txt2img"), std::move(payload),
                                std::move(pictures), textOf(map, "ai"), ScriptRefusal::noControlNet);
    co_return co_await posting;
}

// Keeps a reference to `pictures` across its suspensions, so the caller must neither move nor
// destroy that body until this task has been awaited.
QCoro::Task<Json> StableDiffusionEngine::stylePicture(QString source, PictureJsonBody &pictures)
{
    const QUrl url(source);
    const QString scheme = url.scheme().toLower();
    // A drive path such as C:/pics/a.png may parse with the scheme "c". It matches neither name
    // and contains no "://", so it goes on to be opened as a file.
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        if (url.host().isEmpty())
            failOperation(QStringLiteral("the style picture's address has no host"));
        // The short limit holds for connecting and sending; receiving gets 30000 ms instead. The
        // size cap and the overall limit bound a server that sends too much or too slowly.
        auto request = getRequest(source, 5000);
        request->receiveTimeout = styleFetchReceiveMs;
        request->maxReplyBytes = EnginePictureIO::maxFetchedBytes;
        request->overallTimeout = EnginePictureIO::fetchOverallMs;
        auto fetching = m_netx.sendBytes(request, false);
        NetXResponse<QByteArray> response = co_await fetching;
        // The message shows 0 when no status came at all. A redirect status that reaches this
        // point, such as 302, is also a failure.
        if (!response.data || !statusOk(response.code))
            failOperation(QStringLiteral("the style picture cannot be fetched (%1)").arg(response.code.value_or(0)));
        // What goes into the payload is the checker's result, not the raw reply, so an error page
        // sent with status 200 ends here.
        auto checking = EnginePictureIO::checkedPicture(std::move(*response.data));
        std::optional<QByteArray> picture = co_await checking;
        if (!picture)
            failOperation(QStringLiteral("the style picture is not a picture"));
        co_return pictures.add(std::move(*picture));
    }
    // Any other address form is refused: only a local path or an http(s) address is a source.
    if (source.contains(QLatin1String("://")))
        failOperation(QStringLiteral("the style picture's address is neither http nor https"));
    auto opening = EnginePictureIO::readableSize(source);
    const std::optional<qint64> size = co_await opening;
    if (!size)
        failOperation(QStringLiteral("the style picture cannot be read: ") + source);
    co_return pictures.addFile(source, *size);
}

QCoro::Task<AITaskResult> StableDiffusionEngine::artFusion(Json map, QString settingsKey)
{
    auto preparing = prepare(settingsKey);
    const Prepared prepared = co_await preparing;
    auto listing = controlNetModels(prepared.origin);
    const Step<QStringList> listed = co_await listing;
    if (auto *ended = std::get_if<AITaskResult>(&listed))
        co_return *ended;
    // Refers into `listed`, which lives in the coroutine's frame and so outlasts every co_await
    // below.
    const QStringList &models = std::get<QStringList>(listed);
    const QString module = textOf(map, "module");
    // The part before the first underscore selects the model family: "depth_midas" searches for
    // "depth", and "canny", having no underscore, is used whole.
    const std::optional<QString> structure = StableDiffusionPayloads::firstContaining(models, {module.section(QLatin1Char('_'), 0, 0)});
    const std::optional<QString> style = StableDiffusionPayloads::matchControlNetModel(models, QString::fromLatin1(styleModel));
    // Both models are settled before any picture is fetched or opened, so a missing one ends the
    // operation without that work.
    if (!structure || !style) {
        AITaskResult result;
        result.setNoControlNetModelFail();
        co_return result;
    }
    PictureJsonBody pictures;
    // Here "img1" is the style source, either an address or a path, and "img" the picture that
    // gives the structure. Expand uses the same two keys for other roles.
    auto fetching = stylePicture(textOf(map, "img1"), pictures);
    Json stylePic = co_await fetching;
    auto reading = inputPicture(map, "img");
    const InputFile picture = co_await reading;
    Json payload = StableDiffusionPayloads::txt2img(map, prepared.settings);
    // The first unit applies the style, the second holds the structure. Values taken from the map
    // go out as null when their key is absent; the model names always come from the service's
    // list.
    payload["alwayson_scripts"] = StableDiffusionPayloads::controlNetScripts(Json::array({
        unit({{"input_image", std::move(stylePic)},
              {"weight", map.value("weight", Json())},
              {"module", "ip-adapter_clip_sd15"},
              {"model", style->toStdString()},
              {"pixel_perfect", true},
              {"control_mode", "Balanced"}}),
        unit({{"input_image", addFile(pictures, picture)},
              {"module", map.value("module", Json())},
              {"model", structure->toStdString()},
              {"pixel_perfect", true},
              {"threshold_a", 100},
              {"threshold_b", map.value("threshold_b", Json())},
              {"control_mode", "Balanced"}}),
    }));
    auto posting = postAndWrite(prepared.origin, QStringLiteral("/sdapi/v1/txt2img"), std::move(payload),
                                std::move(pictures), textOf(map, "ai"), ScriptRefusal::noControlNet);
    co_return co_await posting;
}

QCoro::Task<AITaskResult> StableDiffusionEngine::expand(Json map, QString settingsKey)
{
    auto preparing = prepare(settingsKey);
    const Prepared prepared = co_await preparing;
    // The three files are opened side by side.
    auto readingPicture = inputPicture(map, "img1");
    // A QCoro task starts running as soon as it is called, so all three are under way before the
    // first co_await. Awaiting each one right after its call would open them one after another.
    auto readingMask = inputPicture(map, "img1_mask");
    auto readingReference = inputPicture(map, "img");
    const InputFile expanded = co_await readingPicture;
    const InputFile mask = co_await readingMask;
    // An absent factor counts as 1, meaning no upscale afterwards.
    const Json factor = map.value("need_upscale", Json(1));
    const InputFile reference = co_await readingReference;

    // Expand names its inpaint model outright and never asks ControlNet for its list: a service
    // without ControlNet refuses the generation itself, and that ends as a failure.
    PictureJsonBody pictures;
    Json payload = StableDiffusionPayloads::txt2img(map, prepared.settings);
    // The first unit fills the masked area of the enlarged picture; the second steers the result
    // by the reference picture and carries neither a mask nor a model.
    payload["alwayson_scripts"] = StableDiffusionPayloads::controlNetScripts(Json::array({
        unit({{"input_image", addFile(pictures, expanded)},
              {"mask", addFile(pictures, mask)},
              {"module", "inpaint_only+lama"},
              {"model", inpaintModel},
              {"pixel_perfect", true},
              {"control_mode", "ControlNet is more important"}}),
        unit({{"input_image", addFile(pictures, reference)},
              {"module", "reference_only"},
              {"model", noModel},
              {"pixel_perfect", true},
              {"control_mode", "Balanced"}}),
    }));
    // The comparison is by value, so 1 and 1.0 both stay unchained while 2 and 1.5 chain. A factor
    // stored as text, such as "2", is not a number and is ignored.
    const bool chained = factor.is_number() && factor != Json(1);
    if (!chained) {
        auto posting = postAndWrite(prepared.origin, QStringLiteral("/sdapi/v1/txt2img"), std::move(payload),
                                    std::move(pictures), textOf(map, "ai"));
        co_return co_await posting;
    }
    // Uses post rather than postAndWrite, so the picture before upscaling stays in memory. The
    // result path is written once, by the upscale, and stays untouched if that step fails.
    auto posting = post(prepared.origin, QStringLiteral("/sdapi/v1/txt2img"), std::move(payload), std::move(pictures));
    Step<EnginePictureIO::AnswerPicture> answer = co_await posting;
    if (auto *ended = std::get_if<AITaskResult>(&answer))
        co_return *ended;
    LogX::d(QStringLiteral("扩图进行了高清修复 倍率") + QString::fromStdString(factor.dump()));
    map["upscaling_resize"] = factor;
    // upscale takes its upscaler from this key, so this replaces any choice already in the map;
    // the name is still matched against the service's own list there.
    map["upscaler_1"] = expandUpscaler;
    // The map can be moved here because the factor was copied out of it earlier. "ai" travels
    // along in it and tells upscale where to write.
    auto upscaling = upscale(std::move(map), settingsKey, factor, std::move(std::get<EnginePictureIO::AnswerPicture>(answer)));
    co_return co_await upscaling;
}
