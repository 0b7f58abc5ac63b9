/*
 * Builds the JSON bodies for text, picture and upscale requests and finds names in the service's
 * lists. settingsOf first reduces an operation's entry to plain values; txt2img and img2img then
 * set them among fixed fields, both starting with commonHead and ending with addScriptTail. The
 * upscale body uses neither the settings nor these shared parts. The functions share no state, and
 * the matchers answer with the list's own spelling, or with nothing when no entry fits.
 */
#include "engine/stable_diffusion_payloads.h"

#include "engine/stable_diffusion_advance_cfg.h"

namespace {

constexpr qint64 minSteps = 10;
constexpr qint64 minCfgScale = 1;

// Uses find, so a missing key gives null and the request itself stays unchanged.
Json valueOf(const Json &request, const char *key)
{
    const auto it = request.find(key);
    return it == request.end() ? Json() : *it;
}

// The first 19 keys, shared by the text and picture bodies.
Json commonHead(const Json &request, const StableDiffusionPayloads::Settings &settings)
{
    Json body = Json::object();
    body["prompt"] = valueOf(request, "prompt");
    body["negative_prompt"] = valueOf(request, "negative_prompt");
    body["styles"] = Json::array();
    body["seed"] = -1;
    body["subseed"] = -1;
    body["subseed_strength"] = 0;
    body["seed_resize_from_h"] = -1;
    body["seed_resize_from_w"] = -1;
    body["sampler_name"] = settings.sampler.toStdString();
    body["batch_size"] = 1;
    body["n_iter"] = 1;
    body["steps"] = settings.steps;
    body["cfg_scale"] = settings.cfgScale;
    // The request's short keys "w" and "h" are renamed here; a missing size goes out as null, not
    // as a default.
    body["width"] = valueOf(request, "w");
    body["height"] = valueOf(request, "h");
    body["restore_faces"] = false;
    body["tiling"] = nullptr;
    body["do_not_save_samples"] = false;
    body["do_not_save_grid"] = false;
    return body;
}

// The last keys of both generation bodies: no script, the picture sent back, nothing saved.
void addScriptTail(Json &body)
{
    body["script_name"] = "";
    body["script_args"] = Json::array();
    body["send_images"] = true;
    body["save_images"] = false;
    // This overwrites whatever stood under the key, so ControlNet units have to be put in after
    // the body is built.
    body["alwayson_scripts"] = Json::object();
}

// The form in which upscaler names are compared: "SwinIR_4x" and "SwinIR 4x" both become
// "swinir4x".
QString nameKey(const QString &name)
{
    QString key;
    for (const QChar c : name)
        if (c != QLatin1Char(' ') && c != QLatin1Char('_') && c != QLatin1Char('-'))
            key.append(c.toLower());
    return key;
}

// "control_v11p_sd15_canny [d14c016b]" -> "control_v11p_sd15_canny"
QString withoutHash(const QString &model)
{
    // Only a bracket that closes the text is cut, and of several only the last: "a [b] [c]" gives
    // "a [b]". A text that begins with " [" stays whole, so the result is not cut down to nothing.
    const qsizetype bracket = model.lastIndexOf(QLatin1String(" ["));
    return (bracket > 0 && model.endsWith(QLatin1Char(']'))) ? model.left(bracket) : model;
}

} // namespace

StableDiffusionPayloads::Settings StableDiffusionPayloads::settingsOf(const StableDiffusionAdvanceCfg &entry)
{
    // Both defaults below are dereferenced even when the entry has its own values, so defCfg()
    // must always set sampling_step and text_strength.
    const StableDiffusionAdvanceCfg defaults = StableDiffusionAdvanceCfg::defCfg();
    Settings settings;
    const QString sampler = entry.sampling.value_or(QString());
    settings.sampler = sampler.isEmpty() ? QStringLiteral("Euler") : sampler;
    // The minimum applies after the default is chosen: an entry with 4 steps runs with 10, one
    // with 25 keeps 25. The guidance below works the same way, but denoising is passed on without
    // limits.
    settings.steps = std::max(entry.sampling_step.value_or(*defaults.sampling_step), minSteps);
    settings.cfgScale = std::max(entry.text_strength.value_or(*defaults.text_strength), minCfgScale);
    settings.denoising = entry.pic_diff.value_or(StableDiffusionAdvanceCfg::defaultPicDiff);
    return settings;
}

Json StableDiffusionPayloads::txt2img(const Json &request, const Settings &settings)
{
    Json body = commonHead(request, settings);
    body["eta"] = 0;
    // Fixed at 0: the entry's denoising value has no part in a text body and is read only by
    // img2img.
    body["denoising_strength"] = 0;
    body["s_min_uncond"] = 0;
    body["s_churn"] = 0;
    body["s_tmax"] = 0;
    body["s_tmin"] = 0;
    body["s_noise"] = 0;
    body["override_settings"] = Json::object();
    body["override_settings_restore_afterwards"] = true;
    body["refiner_checkpoint"] = "";
    body["refiner_switch_at"] = 0;
    body["disable_extra_networks"] = false;
    body["comments"] = Json::object();
    body["enable_hr"] = false;
    body["firstphase_width"] = 0;
    body["firstphase_height"] = 0;
    body["hr_scale"] = 2;
    body["hr_upscaler"] = "";
    body["hr_second_pass_steps"] = 0;
    body["hr_resize_x"] = 0;
    body["hr_resize_y"] = 0;
    body["hr_checkpoint_name"] = "";
    body["hr_sampler_name"] = "";
    body["hr_prompt"] = "";
    body["hr_negative_prompt"] = "";
    // The same sampler as "sampler_name" in the common head; both come from one setting so that
    // they cannot disagree.
    body["sampler_index"] = settings.sampler.toStdString();
    addScriptTail(body);
    return body;
}

Json StableDiffusionPayloads::img2img(const Json &request, const Settings &settings, Json initImage)
{
    Json body = commonHead(request, settings);
    // Null here where the text body has 0, as with "s_noise" and the refiner keys, which is why
    // these fields are not in commonHead.
    body["eta"] = nullptr;
    body["denoising_strength"] = settings.denoising;
    body["s_min_uncond"] = 0;
    body["s_churn"] = 0;
    body["s_tmax"] = 0;
    body["s_tmin"] = 0;
    body["s_noise"] = nullptr;
    body["override_settings"] = Json::object();
    body["override_settings_restore_afterwards"] = true;
    body["refiner_checkpoint"] = nullptr;
    body["refiner_switch_at"] = nullptr;
    body["disable_extra_networks"] = false;
    body["comments"] = Json::object();
    // The picture is moved into a list of one, since this key holds a list even for a single
    // picture.
    body["init_images"] = Json::array({std::move(initImage)});
    body["resize_mode"] = valueOf(request, "resize_mode");
    body["image_cfg_scale"] = 0;
    body["mask"] = nullptr;
    body["mask_blur_x"] = 4;
    body["mask_blur_y"] = 4;
    body["mask_blur"] = 4;
    body["inpainting_fill"] = 1;
    body["inpaint_full_res"] = 0;
    body["inpaint_full_res_padding"] = 32;
    body["inpainting_mask_invert"] = 0;
    body["initial_noise_multiplier"] = 1.0;
    body["latent_mask"] = nullptr;
    body["sampler_index"] = settings.sampler.toStdString();
    body["include_init_images"] = false;
    addScriptTail(body);
    return body;
}

Json StableDiffusionPayloads::extraSingleImage(const Json &upscalingResize, const Json &upscaler, Json image)
{
    Json body = Json::object();
    body["resize_mode"] = 0;
    body["show_extras_results"] = true;
    body["gfpgan_visibility"] = 0;
    body["codeformer_visibility"] = 0;
    body["codeformer_weight"] = 0;
    // The factor and the upscaler go out as given, null included; apart from the picture, the
    // other fields are constants.
    body["upscaling_resize"] = upscalingResize;
    body["upscaling_resize_w"] = 1024;
    body["upscaling_resize_h"] = 1024;
    body["upscaling_crop"] = true;
    body["upscaler_1"] = upscaler;
    body["upscaler_2"] = "None";
    body["extras_upscaler_2_visibility"] = 0;
    body["upscale_first"] = false;
    body["image"] = std::move(image);
    return body;
}

Json StableDiffusionPayloads::controlNetScripts(Json units)
{
    Json scripts = Json::object();
    scripts["controlnet"] = Json::object({{"args", std::move(units)}});
    return scripts;
}

std::optional<QString> StableDiffusionPayloads::matchUpscaler(const QStringList &names, const QString &wanted)
{
    // The exact text is tried first, so that a looser match earlier in the list cannot win over
    // it. After that the first name with an equal key is taken.
    if (names.contains(wanted))
        return wanted;
    const QString key = nameKey(wanted);
    for (const QString &name : names)
        if (nameKey(name) == key)
            return name;
    return std::nullopt;
}

std::optional<QString> StableDiffusionPayloads::matchControlNetModel(const QStringList &models, const QString &wanted)
{
    if (models.contains(wanted))
        return wanted;
    // The hash is cut from both sides: "canny [11]" finds "Canny [22]", and the result is "Canny
    // [22]", the entry the service lists. An exact match has already returned, so another hash is
    // accepted only when the wanted one is not listed.
    const QString file = withoutHash(wanted);
    for (const QString &model : models)
        if (withoutHash(model).compare(file, Qt::CaseInsensitive) == 0)
            return model;
    return std::nullopt;
}

std::optional<QString> StableDiffusionPayloads::firstContaining(const QStringList &models, const QStringList &needles)
{
    // The order of the models decides, not that of the needles: models "b1", "a1" with needles
    // "a", "b" give "b1". An empty needle fits any model.
    for (const QString &model : models)
        for (const QString &needle : needles)
            if (model.contains(needle))
                return model;
    return std::nullopt;
}
