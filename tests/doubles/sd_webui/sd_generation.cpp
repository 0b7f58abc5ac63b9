#include "sd_generation.h"

#include "pydantic_fields.h"
#include "sd_pictures.h"
#include "service_error.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>

namespace {

using T = FieldSpec::Type;

constexpr int maxPictures = 16; // batch_size x n_iter the double makes at most

std::vector<FieldSpec> commonHead()
{
    return {
        {"prompt", T::text, true, ""},
        {"negative_prompt", T::text, true, ""},
        {"styles", T::textList, true, Json()},
        {"seed", T::integer, true, -1},
        {"subseed", T::integer, true, -1},
        {"subseed_strength", T::number, true, 0.0},
        {"seed_resize_from_h", T::integer, true, -1},
        {"seed_resize_from_w", T::integer, true, -1},
        {"sampler_name", T::text, true, Json()},
        {"batch_size", T::integer, true, 1},
        {"n_iter", T::integer, true, 1},
        {"steps", T::integer, true, 50},
        {"cfg_scale", T::number, true, 7.0},
        {"width", T::integer, true, 512},
        {"height", T::integer, true, 512},
        {"restore_faces", T::boolean, true, Json()},
        {"tiling", T::boolean, true, Json()},
        {"do_not_save_samples", T::boolean, true, false},
        {"do_not_save_grid", T::boolean, true, false},
        {"eta", T::number, true, Json()},
        {"s_min_uncond", T::number, true, Json()},
        {"s_churn", T::number, true, Json()},
        {"s_tmax", T::number, true, Json()},
        {"s_tmin", T::number, true, Json()},
        {"s_noise", T::number, true, Json()},
        {"override_settings", T::dict, true, Json()},
        {"override_settings_restore_afterwards", T::boolean, true, true},
        {"refiner_checkpoint", T::text, true, Json()},
        {"refiner_switch_at", T::number, true, Json()},
        {"disable_extra_networks", T::boolean, true, false},
        {"firstpass_image", T::text, true, Json()},
        {"comments", T::dict, true, Json()},
    };
}

std::vector<FieldSpec> commonTail()
{
    return {
        {"force_task_id", T::text, true, Json()},
        {"sampler_index", T::text, false, "Euler"},
        {"script_name", T::text, true, Json()},
        {"script_args", T::list, false, Json::array()},
        {"send_images", T::boolean, false, true},
        {"save_images", T::boolean, false, false},
        {"alwayson_scripts", T::dict, false, Json::object()},
        {"infotext", T::text, true, Json()},
    };
}

const PydanticFields &txt2imgFields()
{
    static const PydanticFields fields = [] {
        std::vector<FieldSpec> list = commonHead();
        const std::vector<FieldSpec> own{
            {"denoising_strength", T::number, true, Json()},
            {"enable_hr", T::boolean, true, false},
            {"firstphase_width", T::integer, true, 0},
            {"firstphase_height", T::integer, true, 0},
            {"hr_scale", T::number, true, 2.0},
            {"hr_upscaler", T::text, true, Json()},
            {"hr_second_pass_steps", T::integer, true, 0},
            {"hr_resize_x", T::integer, true, 0},
            {"hr_resize_y", T::integer, true, 0},
            {"hr_checkpoint_name", T::text, true, Json()},
            {"hr_sampler_name", T::text, true, Json()},
            {"hr_prompt", T::text, true, ""},
            {"hr_negative_prompt", T::text, true, ""},
        };
        list.insert(list.end(), own.begin(), own.end());
        const std::vector<FieldSpec> tail = commonTail();
        list.insert(list.end(), tail.begin(), tail.end());
        return PydanticFields(list);
    }();
    return fields;
}

const PydanticFields &img2imgFields()
{
    static const PydanticFields fields = [] {
        std::vector<FieldSpec> list = commonHead();
        std::erase_if(list, [](const FieldSpec &f) { return f.name == "firstpass_image"; });
        const std::vector<FieldSpec> own{
            {"init_images", T::list, true, Json()},
            {"resize_mode", T::integer, true, 0},
            {"denoising_strength", T::number, false, 0.75},
            {"image_cfg_scale", T::number, true, Json()},
            {"mask", T::text, true, Json()},
            {"mask_blur_x", T::integer, true, 4},
            {"mask_blur_y", T::integer, true, 4},
            {"mask_blur", T::integer, true, Json()},
            {"mask_round", T::boolean, true, true},
            {"inpainting_fill", T::integer, true, 0},
            {"inpaint_full_res", T::boolean, true, true},
            {"inpaint_full_res_padding", T::integer, true, 0},
            {"inpainting_mask_invert", T::integer, true, 0},
            {"initial_noise_multiplier", T::number, true, Json()},
            {"latent_mask", T::text, true, Json()},
            {"include_init_images", T::boolean, false, false},
        };
        list.insert(list.end(), own.begin(), own.end());
        const std::vector<FieldSpec> tail = commonTail();
        list.insert(list.end(), tail.begin(), tail.end());
        return PydanticFields(list);
    }();
    return fields;
}

const PydanticFields &extrasFields()
{
    static const PydanticFields fields({
        {"resize_mode", T::literal01, false, 0},
        {"show_extras_results", T::boolean, false, true},
        {"gfpgan_visibility", T::number, false, 0, 0.0, 1.0, true},
        {"codeformer_visibility", T::number, false, 0, 0.0, 1.0, true},
        {"codeformer_weight", T::number, false, 0, 0.0, 1.0, true},
        {"upscaling_resize", T::number, false, 2, 1.0, 8.0},
        {"upscaling_resize_w", T::integer, false, 512, 1.0},
        {"upscaling_resize_h", T::integer, false, 512, 1.0},
        {"upscaling_crop", T::boolean, false, true},
        {"upscaler_1", T::text, false, "None"},
        {"upscaler_2", T::text, false, "None"},
        {"extras_upscaler_2_visibility", T::number, false, 0, 0.0, 1.0, true},
        {"upscale_first", T::boolean, false, false},
        {"image", T::text, false, ""},
    });
    return fields;
}

HttpDoubleServer::Answer refuse(const ServiceError &error)
{
    return SdGeneration::json(error.status, error.body());
}

std::string generationLower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

std::optional<ServiceError> checkScriptName(const Json &name, SdGeneration::Kind kind)
{
    if (name.is_null() || name.get<std::string>().empty())
        return std::nullopt;
    std::vector<std::string> scripts{"prompt matrix", "prompts from file or textbox", "x/y/z plot"};
    if (kind == SdGeneration::Kind::img2img)
        scripts.insert(scripts.end(), {"loopback", "outpainting mk2", "poor man's outpainting", "sd upscale"});
    const std::string wanted = name.get<std::string>();
    if (std::find(scripts.begin(), scripts.end(), generationLower(wanted)) != scripts.end())
        return std::nullopt;
    return ServiceError::http(422, "Script '" + wanted + "' not found");
}

std::string pythonType(const Json &value)
{
    if (value.is_null())
        return "NoneType";
    if (value.is_boolean())
        return "bool";
    return value.is_number_integer() ? "int" : "float";
}

// Every key must name an always-on script; ControlNet's only while the extension is installed.
std::optional<ServiceError> checkAlwaysOn(const Json &scripts, const SdServiceState &state, SdGeneration::Kind kind)
{
    std::vector<std::string> known{"refiner", "seed", "extra options", "hypertile", "sampler"};
    if (kind == SdGeneration::Kind::img2img)
        known.push_back("soft inpainting");
    if (state.controlNet != SdControlNet::Version::missing)
        known.push_back("controlnet");
    for (const auto &[key, value] : scripts.items()) {
        if (std::find(known.begin(), known.end(), generationLower(key)) == known.end())
            return ServiceError::http(422, "Script '" + key + "' not found");
        if (!value.is_object() && !value.is_array() && !value.is_string())
            return ServiceError::raised("TypeError", "argument of type '" + pythonType(value) + "' is not iterable");
    }
    return std::nullopt;
}

const Json *controlNetScript(const Json &scripts)
{
    for (const auto &[key, value] : scripts.items()) {
        if (generationLower(key) == "controlnet")
            return &value;
    }
    return nullptr;
}

long long seedFor(const Json &seed, const std::string &prompt)
{
    const long long given = seed.is_number_integer() ? seed.get<long long>() : -1;
    if (given != -1)
        return given;
    // The service draws a random seed; the double draws one from the prompt so answers repeat.
    return static_cast<long long>(qHash(QByteArray::fromStdString(prompt)) % 4294967296ULL);
}

std::string text(const Json &value)
{
    return value.is_string() ? value.get<std::string>() : std::string();
}

int sideOf(const Json &value)
{
    // The latent space works in steps of 8 pixels: the picture is the requested size rounded down.
    const long long side = value.is_number_integer() ? value.get<long long>() : 512;
    return int(std::clamp<long long>(side, 0, 1 << 20) / 8 * 8);
}

} // namespace

const std::vector<std::string> &SdGeneration::samplers()
{
    static const std::vector<std::string> names{
        "DPM++ 2M Karras", "DPM++ SDE Karras", "DPM++ 2M SDE Exponential", "DPM++ 2M SDE Karras", "Euler a", "Euler",
        "LMS", "Heun", "DPM2", "DPM2 a", "DPM++ 2S a", "DPM++ 2M", "DPM++ SDE", "DPM++ 2M SDE", "DPM++ 2M SDE Heun",
        "DPM++ 2M SDE Heun Karras", "DPM++ 2M SDE Heun Exponential", "DPM++ 3M SDE", "DPM++ 3M SDE Karras",
        "DPM++ 3M SDE Exponential", "DPM fast", "DPM adaptive", "LMS Karras", "DPM2 Karras", "DPM2 a Karras",
        "DPM++ 2S a Karras", "Restart", "DDIM", "PLMS", "UniPC", "LCM"};
    return names;
}

HttpDoubleServer::Answer SdGeneration::json(int status, const Json &body)
{
    return HttpDoubleServer::Answer{status, "application/json", QByteArray::fromStdString(body.dump())};
}

std::optional<Json> SdGeneration::readBody(const QByteArray &body, HttpDoubleServer::Answer &refusal)
{
    Json detail;
    bool notUtf8 = false;
    std::optional<Json> object = PydanticFields::parseBody(body, detail, notUtf8);
    if (notUtf8)
        refusal = refuse(ServiceError::http(400, "There was an error parsing the body"));
    else if (!object)
        refusal = json(422, Json{{"detail", detail}});
    return object;
}

HttpDoubleServer::Answer SdGeneration::generate(Kind kind, const SdServiceState &state, const QByteArray &body,
                                                std::optional<SdControlNet::Outcome> *controlNet)
{
    HttpDoubleServer::Answer refusal;
    std::optional<Json> object = readBody(body, refusal);
    if (!object)
        return refusal;
    PydanticFields::Result checked = (kind == Kind::txt2img ? txt2imgFields() : img2imgFields()).validate(std::move(*object), {"body"});
    if (!checked.ok())
        return json(422, Json{{"detail", checked.errors}});
    Json &request = checked.values;

    QImage mask;
    if (kind == Kind::img2img) {
        if (request["init_images"].is_null())
            return refuse(ServiceError::http(404, "Init image not found"));
        if (!text(request["mask"]).empty()) {
            SdPictures::Decoded decoded = SdPictures::decode(request["mask"]);
            if (decoded.error)
                return refuse(*decoded.error);
            mask = std::move(decoded.image);
        }
    }
    if (auto error = checkScriptName(request["script_name"], kind))
        return refuse(*error);
    std::string sampler = text(request["sampler_name"]);
    if (sampler.empty())
        sampler = text(request["sampler_index"]);
    if (std::find(samplers().begin(), samplers().end(), sampler) == samplers().end())
        return refuse(ServiceError::http(404, "Sampler not found"));
    if (auto error = checkAlwaysOn(request["alwayson_scripts"], state, kind))
        return refuse(*error);

    SdControlNet::Outcome control;
    if (const Json *script = controlNetScript(request["alwayson_scripts"])) {
        control = SdControlNet::run(state.controlNet, *script, state.controlNetModels,
                                    state.options.value("control_net_unit_count", 3));
        if (control.error)
            return refuse(*control.error);
        if (controlNet)
            *controlNet = control;
    }

    QImage input;
    if (kind == Kind::img2img) {
        for (const Json &picture : request["init_images"]) {
            SdPictures::Decoded decoded = SdPictures::decode(picture);
            if (decoded.error)
                return refuse(*decoded.error);
            if (input.isNull())
                input = std::move(decoded.image);
        }
        if (input.isNull())
            return refuse(ServiceError::raised("IndexError", "list index out of range"));
        if (!request["include_init_images"].get<bool>()) {
            // Not echoed: the parsed text goes now, before the pictures are made.
            request["init_images"] = Json();
            request["mask"] = Json();
        }
    }
    double inputWeight = kind == Kind::img2img ? std::max(0.35, 1.0 - request["denoising_strength"].get<double>()) : 0;
    if (input.isNull() && !control.applied.empty()) {
        input = control.applied.front().image;
        inputWeight = 0.5 * std::min(control.applied.front().weight, 1.0);
    }

    const int width = sideOf(request["width"]);
    const int height = sideOf(request["height"]);
    if (width < 8 || height < 8 || width > SdPictures::maxSide || height > SdPictures::maxSide)
        return refuse(ServiceError::raised("RuntimeError", "picture size " + std::to_string(width) + "x"
                                               + std::to_string(height) + " out of the range the double makes"));
    const long long count = std::clamp<long long>(request["batch_size"].get<long long>(), 1, maxPictures)
        * std::clamp<long long>(request["n_iter"].get<long long>(), 1, maxPictures);
    if (count > maxPictures)
        return refuse(ServiceError::raised("RuntimeError", "more pictures than the double makes"));

    const std::string prompt = text(request["prompt"]);
    const long long seed = seedFor(request["seed"], prompt);
    const std::string format = state.options.value("samples_format", "png");
    QByteArrayList images;
    Json seeds = Json::array();
    Json infotexts = Json::array();
    const bool send = request["send_images"].get<bool>();
    for (long long i = 0; i < count; ++i) {
        seeds.push_back(seed + i);
        infotexts.push_back(prompt + "\nSteps: " + request["steps"].dump() + ", Sampler: " + sampler
                            + ", CFG scale: " + request["cfg_scale"].dump() + ", Seed: " + std::to_string(seed + i)
                            + ", Size: " + std::to_string(width) + "x" + std::to_string(height));
        if (send && !state.fixedPicture.isEmpty())
            images.append(state.fixedPicture);
        else if (send)
            images.append(SdPictures::encode(SdPictures::generate({width, height}, prompt, seed + i, input, inputWeight), format));
    }
    // ControlNet hands back its detected maps after the pictures.
    for (const SdControlNet::Unit &unit : control.applied) {
        if (send)
            images.append(SdPictures::encode(SdPictures::detectedMap(unit.image, {width, height}), format));
    }

    if (request["comments"].is_null())
        request["comments"] = Json::object();
    Json info{{"prompt", prompt},
              {"all_prompts", Json::array()},
              {"negative_prompt", text(request["negative_prompt"])},
              {"seed", seed},
              {"all_seeds", seeds},
              {"subseed", request["subseed"]},
              {"width", width},
              {"height", height},
              {"sampler_name", sampler},
              {"cfg_scale", request["cfg_scale"]},
              {"steps", request["steps"]},
              {"batch_size", request["batch_size"]},
              {"denoising_strength", request.value("denoising_strength", Json())},
              {"sd_model_name", state.options.value("sd_model_checkpoint", "")},
              {"sd_model_hash", state.options.value("sd_checkpoint_hash", "")},
              {"extra_generation_params", Json::object()},
              {"index_of_first_image", 0},
              {"infotexts", infotexts},
              {"styles", request["styles"].is_null() ? Json::array() : request["styles"]},
              {"job_timestamp", QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmss")).toStdString()},
              {"clip_skip", 1},
              {"is_using_inpainting_conditioning", false},
              {"version", "v1.8.0"}};
    for (long long i = 0; i < count; ++i)
        info["all_prompts"].push_back(prompt);
    if (!control.logged.empty())
        info["extra_generation_params"]["ControlNet errors"] = control.logged;
    // Written piece by piece: the pictures' text is copied once, into the body.
    const QByteArray parameters = QByteArray::fromStdString(request.dump());
    const QByteArray infoText = QByteArray::fromStdString(Json(info.dump()).dump());
    qsizetype size = parameters.size() + infoText.size() + 64;
    for (const QByteArray &image : images)
        size += image.size() + 3;
    QByteArray out;
    out.reserve(size);
    out += "{\"images\":[";
    for (qsizetype i = 0; i < images.size(); ++i)
        out += (i > 0 ? ",\"" : "\"") + images[i] + '"';
    out += "],\"parameters\":" + parameters + ",\"info\":" + infoText + '}';
    return HttpDoubleServer::Answer{200, "application/json", out};
}

HttpDoubleServer::Answer SdGeneration::extraSingleImage(const SdServiceState &state, const QByteArray &body)
{
    HttpDoubleServer::Answer refusal;
    std::optional<Json> object = readBody(body, refusal);
    if (!object)
        return refusal;
    const PydanticFields::Result checked = extrasFields().validate(std::move(*object), {"body"});
    if (!checked.ok())
        return json(422, Json{{"detail", checked.errors}});
    const Json &request = checked.values;
    // The picture is decoded before the upscalers are looked up.
    SdPictures::Decoded decoded = SdPictures::decode(request["image"]);
    if (decoded.error)
        return refuse(*decoded.error);
    for (const char *key : {"upscaler_1", "upscaler_2"}) {
        const QString name = QString::fromStdString(request[key].get<std::string>());
        if (!state.upscalers.contains(name))
            return refuse(ServiceError::raised("AssertionError", "could not find upscaler named " + name.toStdString()));
    }
    const QImage &source = decoded.image;
    const std::string upscaler = request["upscaler_1"].get<std::string>();
    QSize size = source.size();
    std::string how;
    if (upscaler != "None") {
        if (request["resize_mode"].get<int>() == 0) {
            const double by = request["upscaling_resize"].get<double>();
            size = QSize(int(std::lround(source.width() * by)), int(std::lround(source.height() * by)));
            how = "Postprocess upscale by: " + Json(by).dump();
        } else {
            size = QSize(int(request["upscaling_resize_w"].get<long long>()), int(request["upscaling_resize_h"].get<long long>()));
            how = "Postprocess upscale to: " + std::to_string(size.width()) + "x" + std::to_string(size.height());
        }
        how += ", Postprocess upscaler: " + upscaler;
    }
    if (size.width() > SdPictures::maxSide || size.height() > SdPictures::maxSide)
        return refuse(ServiceError::raised("RuntimeError", "picture larger than the double makes"));
    QImage result = size == source.size() ? source
        : source.scaled(size, request["upscaling_crop"].get<bool>() ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio,
                        Qt::SmoothTransformation);
    if (result.size() != size && request["upscaling_crop"].get<bool>())
        result = result.copy((result.width() - size.width()) / 2, (result.height() - size.height()) / 2, size.width(),
                             size.height());
    const std::string format = state.options.value("samples_format", "png");
    const QByteArray picture = SdPictures::encode(result, format);
    result = QImage();
    const QByteArray htmlInfo = QByteArray::fromStdString(Json("<p>" + how + "</p>").dump());
    return HttpDoubleServer::Answer{200, "application/json", "{\"html_info\":" + htmlInfo + ",\"image\":\"" + picture + "\"}"};
}
