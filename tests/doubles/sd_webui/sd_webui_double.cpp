/*
 * Answers the web API of a Stable Diffusion service in tests, on top of an `HttpDoubleServer`.
 * Each registered route goes through `handle`, which turns exceptions into 500 answers, then
 * `handleUnguarded`, which applies a chosen fault, then `answerRoute`, which checks the method and
 * answers. Lists and options are answered at once from the members, and `setOptions` changes those
 * members for later requests. Generation routes return a `later` function holding copies of the
 * state, so the picture work does not touch the object. Only the ControlNet log is shared with
 * that work, under its mutex.
 */
#include "sd_webui_double.h"

#include "sd_generation.h"
#include "service_error.h"

#include <QCryptographicHash>

namespace {

const QString txt2img = QStringLiteral("/sdapi/v1/txt2img");
const QString img2img = QStringLiteral("/sdapi/v1/img2img");
const QString extras = QStringLiteral("/sdapi/v1/extra-single-image");
const QString options = QStringLiteral("/sdapi/v1/options");
const QString sdModelsRoute = QStringLiteral("/sdapi/v1/sd-models");
const QString upscalersRoute = QStringLiteral("/sdapi/v1/upscalers");
const QString modelList = QStringLiteral("/controlnet/model_list");
const QString moduleList = QStringLiteral("/controlnet/module_list");
const QString version = QStringLiteral("/controlnet/version");

// Joined directly to a model's `file`, so the trailing slash is needed; a file such as
// "sdxl/juggernautXL_v9.safetensors" brings its own subfolder.
const std::string modelsFolder = "/opt/stable-diffusion-webui/models/Stable-diffusion/";

// The routes that take POST alone. `options` is left out because it takes GET as well, and
// `answerRoute` treats it apart.
bool isPost(const QString &route)
{
    return route == txt2img || route == img2img || route == extras;
}

bool isControlNetRoute(const QString &route)
{
    return route.startsWith(QLatin1String("/controlnet/"));
}

// The service answers any exception of its handlers with 500 and its error shape; so does the
// double for the faults of its own code (a value of an unexpected type in an option, ...).
HttpDoubleServer::Answer guarded(const std::function<HttpDoubleServer::Answer()> &answer)
{
    // Catches during this call only. Work put in `later` runs after the call has returned, so
    // those functions wrap themselves in `guarded` again.
    try {
        return answer();
    } catch (const std::exception &e) {
        return SdGeneration::json(500, ServiceError::raised("TypeError", e.what()).body());
    }
}

HttpDoubleServer::Answer detail(int status, const char *text)
{
    return SdGeneration::json(status, Json{{"detail", text}});
}

// Hashes the text given, not a file's contents: `setOptions` passes a file name, so a model gets
// the same hash in every run without a real checkpoint on disk.
std::string sha256Of(const std::string &text)
{
    return QCryptographicHash::hash(QByteArray::fromStdString(text), QCryptographicHash::Sha256).toHex().toStdString();
}

// Every alias the service accepts for a checkpoint: title, file, name, both hashes, name with hash.
bool isAliasOf(const SdWebuiDouble::Model &model, const std::string &alias)
{
    if (alias == model.title || alias == model.file || alias == model.modelName)
        return true;
    // Without a hash the forms below would shrink to the likes of "name []", so a model not yet
    // hashed is known by title, file and name only.
    if (model.sha256.empty())
        return false;
    // With the hash starting "6ce0161689", the aliases "6ce0161689", "6ce01616" and
    // "v1-5-pruned-emaonly [6ce0161689]" all find the first default model. Other lengths of the
    // hash, apart from the full one, do not match.
    const std::string shortHash = model.sha256.substr(0, 10);
    return alias == model.sha256 || alias == shortHash || alias == model.sha256.substr(0, 8)
        || alias == model.file + " [" + shortHash + "]" || alias == model.modelName + " [" + shortHash + "]";
}

} // namespace

// The server becomes the QObject parent and so deletes the double with itself. The handlers
// registered below hold `this`.
SdWebuiDouble::SdWebuiDouble(HttpDoubleServer &server)
    : QObject(&server)
    , m_server(server)
    , m_controlNetModels(defaultControlNetModels())
{
    // These keys are also the list of options that exist: `setOptions` answers a KeyError for a
    // non-null value under another key. Add an option here to make it settable.
    m_options = Json{{"samples_save", true},
                     {"samples_format", "png"},
                     {"sd_model_checkpoint", ""},
                     {"sd_checkpoint_hash", ""},
                     {"sd_vae", "Automatic"},
                     {"CLIP_stop_at_last_layers", 1},
                     {"eta_ddim", 0.0},
                     {"eta_ancestral", 1.0},
                     {"s_noise", 1.0},
                     {"eta_noise_seed_delta", 0},
                     {"upscaler_for_img2img", Json()},
                     {"img2img_fix_steps", false},
                     {"control_net_unit_count", 3},
                     {"control_net_model_cache_size", 2}};
    // Must come after the assignment above, which would otherwise overwrite the checkpoint title
    // and hash that `setModels` writes into `m_options`.
    setModels(defaultModels());
    for (const QString &route : routes())
        server.route(route, [this, route](const RecordedRequest &request) { return handle(route, request); });
    // These two are answered but are not part of `routes()`, so code that walks that list does not
    // meet them.
    for (const QString &route : {moduleList, version})
        server.route(route, [this, route](const RecordedRequest &request) { return handle(route, request); });
    server.setFallback([](const RecordedRequest &) { return detail(404, "Not Found"); });
}

QStringList SdWebuiDouble::routes()
{
    return {sdModelsRoute, options, txt2img, img2img, extras, upscalersRoute, modelList};
}

// An unknown name gives `Fault::none` without complaint, so a misspelt fault looks like a healthy
// service. The match is case-sensitive.
SdWebuiDouble::Fault SdWebuiDouble::faultFromName(const QString &name)
{
    static const QHash<QString, Fault> names{
        {QStringLiteral("none"), Fault::none},
        {QStringLiteral("stall-before-headers"), Fault::stallBeforeHeaders},
        {QStringLiteral("held"), Fault::held},
        {QStringLiteral("stall-mid-body"), Fault::stallMidBody},
        {QStringLiteral("drop-mid-body"), Fault::dropMidBody},
        {QStringLiteral("close-without-answer"), Fault::closeWithoutAnswer},
        {QStringLiteral("404"), Fault::status404},
        {QStringLiteral("500"), Fault::status500},
        {QStringLiteral("nonsense"), Fault::nonsense},
    };
    return names.value(name, Fault::none);
}

// An empty route sets the default for routes without an entry of their own; an entry wins over it,
// even one of `none`. With `status500` for the empty route and `none` for txt2img, txt2img alone
// works normally. Setting the default does not clear existing entries.
void SdWebuiDouble::setFault(const QString &route, Fault fault)
{
    if (route.isEmpty())
        m_allFault = fault;
    else
        m_faults.insert(route, fault);
}

// The first model counts as the loaded one, so its title and hash go into the options; an empty
// list blanks both. The order of the list therefore matters.
void SdWebuiDouble::setModels(const QList<Model> &models)
{
    m_models = models;
    m_options["sd_model_checkpoint"] = models.isEmpty() ? Json("") : Json(models.front().title);
    m_options["sd_checkpoint_hash"] = models.isEmpty() || models.front().sha256.empty() ? Json("") : Json(models.front().sha256);
}

// Returns a copy taken under the lock, because generation work may append at the same time. The
// runs stand in the order they were finished, which need not be the order the requests arrived.
QList<SdWebuiDouble::ControlNetRun> SdWebuiDouble::controlNetRuns() const
{
    const QMutexLocker lock(&m_controlNetLog->mutex);
    return m_controlNetLog->runs;
}

QList<RecordedRequest> SdWebuiDouble::requests(const QString &route) const
{
    return m_server.requestsTo(route);
}

QList<Json> SdWebuiDouble::bodies(const QString &route) const
{
    QList<Json> out;
    for (const RecordedRequest &request : m_server.requestsTo(route))
        out.append(request.json());
    return out;
}

// The ten characters in the first title must stay the start of `sha`, since `sdModels` derives the
// short hash from it. The other two have no hash, so that loading them shows the title changing.
QList<SdWebuiDouble::Model> SdWebuiDouble::defaultModels()
{
    const std::string sha = "6ce0161689b3853acaa03779ec93eafe75a02f4ced659bee03f50797806fa2fa";
    return {
        {"v1-5-pruned-emaonly.safetensors [6ce0161689]", "v1-5-pruned-emaonly", sha, "v1-5-pruned-emaonly.safetensors"},
        {"anything-v5-PrtRE.safetensors", "anything-v5-PrtRE", "", "anything-v5-PrtRE.safetensors"},
        {"sdxl/juggernautXL_v9.safetensors", "sdxl_juggernautXL_v9", "", "sdxl/juggernautXL_v9.safetensors"},
    };
}

std::vector<std::string> SdWebuiDouble::defaultControlNetModels()
{
    return {"control_v11f1p_sd15_depth [cfd03158]", "control_v11p_sd15_canny [d14c016b]",
            "control_v11p_sd15_inpaint [ebff9138]", "control_v11p_sd15_softedge [a8575a2a]",
            "ip-adapter-plus_sd15 [c817b455]"};
}

// Only the last name depends on the flag: "SwinIR 4x" becomes "SwinIR_4x" once downloaded. The
// listing and the state given to a generation both come from here, so they agree on which names
// exist.
QStringList SdWebuiDouble::upscalerNames(bool swinIrDownloaded)
{
    return {QStringLiteral("None"), QStringLiteral("Lanczos"), QStringLiteral("Nearest"), QStringLiteral("DAT x2"),
            QStringLiteral("DAT x3"), QStringLiteral("DAT x4"), QStringLiteral("ESRGAN_4x"), QStringLiteral("LDSR"),
            QStringLiteral("R-ESRGAN 4x+"), QStringLiteral("R-ESRGAN 4x+ Anime6B"), QStringLiteral("ScuNET GAN"),
            QStringLiteral("ScuNET PSNR"), swinIrDownloaded ? QStringLiteral("SwinIR_4x") : QStringLiteral("SwinIR 4x")};
}

HttpDoubleServer::Answer SdWebuiDouble::handle(const QString &route, const RecordedRequest &request)
{
    return guarded([&] { return handleUnguarded(route, request); });
}

HttpDoubleServer::Answer SdWebuiDouble::handleUnguarded(const QString &route, const RecordedRequest &request)
{
    // Comes before the faults: with ControlNet missing its routes answer 404 whatever fault is
    // set, as if they had never been registered.
    if (isControlNetRoute(route) && m_controlNet == SdControlNet::Version::missing)
        return detail(404, "Not Found");
    const Fault fault = m_faults.value(route, m_allFault);
    HttpDoubleServer::Answer answer;
    switch (fault) {
    case Fault::none:
        return answerRoute(route, request);
    case Fault::stallBeforeHeaders:
        // The route is not run in this case, so a POST to the options changes nothing.
        answer.stall = HttpDoubleServer::Stall::beforeHeaders;
        return answer;
    case Fault::held:
        // The route's real answer, let out by the test (HttpDoubleServer::feedHeld).
        answer = answerRoute(route, request);
        answer.later = nullptr;
        answer.stall = HttpDoubleServer::Stall::held;
        return answer;
    case Fault::stallMidBody:
    case Fault::dropMidBody:
        // The route runs first, so a POST to the options takes effect even though the client does
        // not get the whole answer.
        answer = answerRoute(route, request);
        // Drops the deferred picture work: no picture is made and no ControlNet run is logged for
        // this request.
        answer.later = nullptr;
        // The generation routes have no body of their own at this point, so they get one long
        // enough to be cut in the middle. A refusal such as 405 keeps its own body.
        if (answer.status == 200 && isPost(route))
            answer.body = R"({"images":[")" + QByteArray(4096, 'A') + R"("],"parameters":{},"info":"{}"})";
        answer.stall = fault == Fault::stallMidBody ? HttpDoubleServer::Stall::midBody : HttpDoubleServer::Stall::closeMidBody;
        return answer;
    case Fault::closeWithoutAnswer:
        answer.stall = HttpDoubleServer::Stall::closeWithoutAnswer;
        return answer;
    case Fault::status404:
        return detail(404, "Not Found");
    case Fault::status500:
        return SdGeneration::json(500, ServiceError::raised("RuntimeError", "CUDA out of memory").body());
    case Fault::nonsense:
        // Status and content type claim success, so only a client that checks its JSON parsing
        // notices the fault.
        return HttpDoubleServer::Answer{200, "application/json", "<html>nonsense, not JSON {"};
    }
    return answer;
}

HttpDoubleServer::Answer SdWebuiDouble::answerRoute(const QString &route, const RecordedRequest &request)
{
    const bool post = request.method == "POST";
    const bool get = request.method == "GET";
    // Three cases: generation routes take POST only, `options` takes GET and POST, and the
    // remaining routes take GET only. A GET on txt2img or a POST on the model list ends here with
    // 405.
    if ((isPost(route) && !post) || (!isPost(route) && route != options && !get) || (route == options && !post && !get))
        return detail(405, "Method Not Allowed");

    if (route == sdModelsRoute)
        return SdGeneration::json(200, sdModels());
    if (route == upscalersRoute)
        return SdGeneration::json(200, upscalers());
    if (route == options)
        return post ? setOptions(request) : SdGeneration::json(200, m_options);
    if (route == version)
        return SdGeneration::json(200, Json{{"version", SdControlNet::versionNumber(m_controlNet)}});
    if (route == moduleList)
        return SdGeneration::json(200, Json{{"module_list", {"none", "canny", "depth_midas", "inpaint_only+lama",
                                                              "ip-adapter_clip_sd15", "reference_only", "softedge_pidinet"}},
                                            {"module_detail", Json::object()}});
    if (route == modelList) {
        // Only the form of `update` is checked; its value does not change the list. "update=YES"
        // passes because case is ignored, while "update=2" gets the 422. Other query keys are
        // skipped.
        for (const auto &[key, value] : request.query()) {
            if (key != QLatin1String("update"))
                continue;
            static const QStringList truths{QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("on"), QStringLiteral("off"),
                                            QStringLiteral("t"), QStringLiteral("f"), QStringLiteral("true"), QStringLiteral("false"),
                                            QStringLiteral("y"), QStringLiteral("n"), QStringLiteral("yes"), QStringLiteral("no")};
            if (!truths.contains(value.toLower()))
                return SdGeneration::json(422, Json{{"detail", {Json{{"loc", {"query", "update"}},
                                                                        {"msg", "value could not be parsed to a boolean"},
                                                                        {"type", "type_error.bool"}}}}});
        }
        return SdGeneration::json(200, Json{{"model_list", m_controlNetModels}});
    }

    // The generation routes: the picture work runs on a worker with a copy of what it needs.
    SdServiceState state{m_controlNet, m_controlNetModels, upscalerNames(m_swinIrDownloaded), m_options, m_fixedPicture};
    const QByteArray body = request.body;
    HttpDoubleServer::Answer answer;
    // Copied like the state: the functions below capture values and not `this`, so options changed
    // while the work is waiting do not alter a request already accepted.
    const int delayMs = m_generationDelayMs;
    if (route == extras)
        answer.later = [state, body, delayMs] {
            // The guard is needed here because this runs after `handle` has returned; it turns an
            // exception, such as the one `SdPictures::encode` throws for a format it cannot write,
            // into a 500.
            HttpDoubleServer::Answer made = guarded([&] { return SdGeneration::extraSingleImage(state, body); });
            made.delayMs = delayMs;
            return made;
        };
    else
        answer.later = [state, body, delayMs, log = m_controlNetLog,
                        kind = route == txt2img ? SdGeneration::Kind::txt2img : SdGeneration::Kind::img2img] {
            std::optional<SdControlNet::Outcome> controlNet;
            HttpDoubleServer::Answer made = guarded([&] { return SdGeneration::generate(kind, state, body, &controlNet); });
            made.delayMs = delayMs;
            // `controlNet` stays empty for a request that did not name ControlNet, and a failed
            // generation is not logged, so the log holds answered ControlNet requests only.
            if (controlNet && made.status == 200) {
                ControlNetRun run;
                for (const SdControlNet::Unit &unit : controlNet->applied)
                    run.applied.push_back(unit.module);
                run.errors = controlNet->logged;
                // The run is complete before the lock is taken, so the mutex is held for the
                // append alone and a reader in `controlNetRuns` sees whole entries.
                const QMutexLocker lock(&log->mutex);
                log->runs.append(std::move(run));
            }
            return made;
        };
    return answer;
}

// Checks come before changes: first the body, then frozen settings, then the checkpoint name, and
// only then are the keys applied one by one.
HttpDoubleServer::Answer SdWebuiDouble::setOptions(const RecordedRequest &request)
{
    HttpDoubleServer::Answer refusal;
    const std::optional<Json> object = SdGeneration::readBody(request.body, refusal);
    if (!object)
        return refusal;
    if (m_freezeSettings)
        return SdGeneration::json(500, ServiceError::raised("AssertionError", "changing settings is disabled").body());
    // Looked up before the loop so that an unknown checkpoint leaves every option as it was,
    // including others in the same request. A null is let through here and skipped in the loop.
    if (object->contains("sd_model_checkpoint") && !(*object)["sd_model_checkpoint"].is_null()) {
        const Json &wanted = (*object)["sd_model_checkpoint"];
        // A value that is not text is compared by its JSON form, so the number 123 looks for a
        // model known as "123".
        const std::string alias = wanted.is_string() ? wanted.get<std::string>() : wanted.dump();
        const auto it = std::find_if(m_models.begin(), m_models.end(), [&](const Model &m) { return isAliasOf(m, alias); });
        // The message shows Python's repr of the value: text quoted, numbers bare.
        const std::string shown = wanted.is_string() ? "'" + alias + "'" : alias;
        if (it == m_models.end())
            return SdGeneration::json(500, ServiceError::raised("RuntimeError", "model " + shown + " not found").body());
    }
    HttpDoubleServer::Answer done = SdGeneration::json(200, Json());
    // Keys are applied as they come: when an unknown one ends the loop with a KeyError, those
    // handled before it stay changed.
    for (const auto &[key, value] : object->items()) {
        if (!m_options.contains(key)) {
            // An unknown key only fails when it would change something (the missing value is None).
            if (value.is_null())
                continue;
            return SdGeneration::json(500, ServiceError::raised("KeyError", "'" + key + "'").body());
        }
        // Sending the current value again does nothing. For the checkpoint this means the exact
        // title: another alias of the loaded model counts as a load and brings the delay.
        if (m_options[key] == value)
            continue;
        if (key == "sd_model_checkpoint") {
            const std::string alias = value.is_string() ? value.get<std::string>() : value.dump();
            auto it = std::find_if(m_models.begin(), m_models.end(), [&](const Model &m) { return isAliasOf(m, alias); });
            if (it == m_models.end() || value.is_null())
                continue; // a load that fails is only logged by the service
            // Loading a checkpoint hashes it: from then on its title carries the short hash.
            if (it->sha256.empty()) {
                // `it` points into `m_models`, so `sdModels` lists the new hash and title from now
                // on. The earlier title of a default model equals its file name and therefore
                // still works as an alias.
                it->sha256 = sha256Of(it->file);
                it->title = it->file + " [" + it->sha256.substr(0, 10) + "]";
            }
            // The full title is stored, not the alias sent: after posting "anything-v5-PrtRE", a
            // client reads back the file name followed by the short hash in brackets.
            m_options["sd_model_checkpoint"] = it->title;
            m_options["sd_checkpoint_hash"] = it->sha256;
            // Only a load sets the delay, so changes to other options are answered without it.
            done.delayMs = m_modelLoadDelayMs;
            continue;
        }
        if (key == "sd_checkpoint_hash")
            continue; // follows the loaded checkpoint
        // Stored without a type check; a value of the wrong type shows itself only where the
        // option is used.
        m_options[key] = value;
    }
    return done;
}

// Hash fields are null until a model has a hash, so a client can watch them fill in after
// `setOptions` loads it.
Json SdWebuiDouble::sdModels() const
{
    Json list = Json::array();
    for (const Model &model : m_models) {
        list.push_back(Json{{"title", model.title},
                            {"model_name", model.modelName},
                            {"hash", model.sha256.empty() ? Json() : Json(model.sha256.substr(0, 10))},
                            {"sha256", model.sha256.empty() ? Json() : Json(model.sha256)},
                            {"filename", modelsFolder + model.file},
                            {"config", Json()}});
    }
    return list;
}

Json SdWebuiDouble::upscalers() const
{
    Json list = Json::array();
    for (const QString &name : upscalerNames(m_swinIrDownloaded)) {
        // The three built-in names have no model behind them, hence the null `model_name`. For the
        // others the scale is read from the name: "DAT x2" gives 2, "DAT x3" gives 3, and names
        // with neither mark, such as "ESRGAN_4x", give 4.
        const bool builtIn = name == QLatin1String("None") || name == QLatin1String("Lanczos") || name == QLatin1String("Nearest");
        list.push_back(Json{{"name", name.toStdString()},
                            {"model_name", builtIn ? Json() : Json(name.toStdString())},
                            {"model_path", Json()},
                            {"model_url", Json()},
                            {"scale", builtIn ? 4 : name.contains(QLatin1String("x2")) ? 2 : name.contains(QLatin1String("x3")) ? 3 : 4}});
    }
    return list;
}

#include "moc_sd_webui_double.cpp"
