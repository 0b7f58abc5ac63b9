/*
 * Turns an operation and its kept request values into a JSON job body, and tells where the
 * pictures belong in it. build first turns away what the engine does not run, then handles the two
 * upscale operations, which take no settings, and last the generating ones, which share generating
 * and samplerFields. Pictures are left as "", null, an empty list or no key at all, and
 * pictureSlots holds the pointers to those places. The two must change together, because the
 * pointers name ControlNet units by position.
 */
#include "engine/task_descriptor.h"

#include "engine/stable_diffusion_advance_cfg.h"
#include "engine/stable_diffusion_payloads.h"

#include <functional>
#include <stdexcept>

namespace TaskDescriptor {

namespace {

// These names go into the descriptor exactly as written, hash included; nothing here compares them
// with a server's model list.
constexpr const char *cannyModel = "diff_control_sd15_canny_fp16 [ea6e3b9c]";
constexpr const char *depthModel = "diff_control_sd15_depth_fp16 [978ef0a1]";
constexpr const char *softedgeModel = "control_v11p_sd15_softedge [a8575a2a]";
constexpr const char *descriptorInpaintModel = "control_v11p_sd15_inpaint [ebff9138]";
constexpr const char *descriptorStyleModel = "ip-adapter-plus_sd15 [c817b455]";
// The structure unit's first threshold is fixed; the window's value is not what the servers run.
constexpr int artFusionThresholdA = 100;

Json keptValueOf(const Json &kept, const char *key)
{
    const auto it = kept.find(key);
    return it == kept.end() ? Json() : *it;
}

Json head(bool cloud)
{
    Json body = Json::object();
    // Set before any other field, so that "type" opens the cloud body; the private body has no
    // such key.
    if (cloud)
        body["type"] = "fast";
    return body;
}

// The prompts and the size that every generating builder starts with; `between` adds the
// builder's own fields between the prompts and the size.
Json generating(bool cloud, const Json &kept, const std::function<void(Json &)> &between = {})
{
    Json body = head(cloud);
    body["prompt"] = keptValueOf(kept, "prompt");
    body["negative_prompt"] = keptValueOf(kept, "negative_prompt");
    if (between)
        between(body);
    body["width"] = keptValueOf(kept, "w");
    body["height"] = keptValueOf(kept, "h");
    return body;
}

// The sampler fields; `beforeIndex` adds those that stand just before "sampler_index".
void samplerFields(Json &body, const StableDiffusionPayloads::Settings &settings,
                   const std::function<void(Json &)> &beforeIndex = {})
{
    body["sampler_name"] = settings.sampler.toStdString();
    body["steps"] = settings.steps;
    body["cfg_scale"] = settings.cfgScale;
    if (beforeIndex)
        beforeIndex(body);
    body["sampler_index"] = settings.sampler.toStdString();
}

Json controlNet(Json units)
{
    // Gives {"controlnet": {"args": units}}, the path that unitSlot points into.
    return Json{{"controlnet", Json{{"args", std::move(units)}}}};
}

QString moduleModel(const Json &module)
{
    // Asking a null or a number for its string would throw, so anything but text counts as an
    // empty name. That, like an unknown module, ends in an empty model name instead of a failure.
    const std::string name = module.is_string() ? module.get<std::string>() : std::string();
    if (name == "canny")
        return QString::fromLatin1(cannyModel);
    if (name == "depth")
        return QString::fromLatin1(depthModel);
    if (name == "softedge_pidinet")
        return QString::fromLatin1(softedgeModel);
    return {};
}

Json::json_pointer unitSlot(int unit, const char *key)
{
    // Unit 1 with "input_image" gives /alwayson_scripts/controlnet/args/1/input_image. The key
    // goes in unescaped, so it must not contain "/" or "~".
    return Json::json_pointer("/alwayson_scripts/controlnet/args/" + std::to_string(unit) + "/" + key);
}

} // namespace

std::optional<QString> taskType(AIOperateKey operation)
{
    // There is no default branch, so a compiler that checks enum switches can point out a new
    // operation without a case here.
    switch (operation) {
    case AIOperateKey::text_to_pic:
        return QStringLiteral("pixvane_txt2img");
    case AIOperateKey::repaint:
    case AIOperateKey::expand_pic:
        return QStringLiteral("pixvane_outpainting");
    case AIOperateKey::line_draft_coloring:
        return QStringLiteral("pixvane_sketch");
    case AIOperateKey::similarity_graph:
        return QStringLiteral("pixvane_inpaint");
    case AIOperateKey::non_destructive:
    case AIOperateKey::fix_hd:
        return QStringLiteral("pixvane_upscale");
    case AIOperateKey::art_fusion:
        return QStringLiteral("pixvane_style");
    case AIOperateKey::ai_matting:
        break;
    }
    return std::nullopt;
}

bool needsSettings(AIOperateKey operation)
{
    // An operation excluded here must be finished in build before its settings check; otherwise a
    // caller that rightly passes null gets an exception.
    return operation != AIOperateKey::non_destructive && operation != AIOperateKey::fix_hd
        && operation != AIOperateKey::ai_matting;
}

std::optional<Json> build(AIEngineKind engine, AIOperateKey operation, const Json &kept,
                          const StableDiffusionAdvanceCfg *settings)
{
    const bool cloud = engine == AIEngineKind::server;
    // The private engine has no fix_hd although taskType names a type for it, so the engine has to
    // be checked as well.
    if (engine == AIEngineKind::stable_diffusion || !taskType(operation)
        || (operation == AIOperateKey::fix_hd && !cloud))
        return std::nullopt;

    // Comes before the settings check because these two may arrive without settings. The body has
    // no "image" key yet; filling the slot adds it at the end.
    if (operation == AIOperateKey::non_destructive || operation == AIOperateKey::fix_hd) {
        Json body = head(cloud);
        // The request key differs by operation, the key sent does not: fix_hd reads
        // "upscale_rate", non_destructive reads "upscaling_resize".
        body["upscaling_resize"] = keptValueOf(kept, operation == AIOperateKey::fix_hd ? "upscale_rate" : "upscaling_resize");
        body["upscaler_1"] = keptValueOf(kept, "upscaler_1");
        return body;
    }
    if (!settings)
        throw std::runtime_error("no generation settings for " + AIOperateKeyExtension::name(operation).toStdString());
    const StableDiffusionPayloads::Settings s = StableDiffusionPayloads::settingsOf(*settings);

    switch (operation) {
    case AIOperateKey::text_to_pic: {
        Json body = generating(cloud, kept);
        samplerFields(body, s);
        return body;
    }
    case AIOperateKey::line_draft_coloring: {
        Json body = generating(cloud, kept);
        samplerFields(body, s);
        body["alwayson_scripts"] = controlNet(Json::array({Json{{"input_image", ""}, {"module", "canny"}, {"model", cannyModel}}}));
        return body;
    }
    case AIOperateKey::similarity_graph: {
        Json body = generating(cloud, kept, [&](Json &b) { b["resize_mode"] = keptValueOf(kept, "resize_mode"); });
        // Must be a list, because its picture slot appends. "mask" below stays null when the
        // request brings no mask, as that slot is optional.
        body["init_images"] = Json::array();
        body["mask"] = nullptr;
        // The only descriptor that carries the entry's denoising value.
        samplerFields(body, s, [&](Json &b) { b["denoising_strength"] = s.denoising; });
        return body;
    }
    case AIOperateKey::repaint:
    case AIOperateKey::expand_pic: {
        Json body = generating(cloud, kept);
        body["init_images"] = Json::array();
        samplerFields(body, s);
        if (cloud) {
            body["need_upscale"] = false;
            body["fix_scale"] = 1;
        }
        // Unit 0 takes "img1" with its mask, unit 1 takes "img" as the reference. Changing their
        // order here means changing the unit numbers in pictureSlots.
        body["alwayson_scripts"] = controlNet(Json::array({
            Json{{"input_image", ""},
                 {"mask", ""},
                 {"module", "inpaint_only+lama"},
                 {"model", descriptorInpaintModel},
                 {"pixel_perfect", true},
                 {"control_mode", "ControlNet is more important"}},
            Json{{"input_image", ""},
                 {"module", "reference_only"},
                 {"model", nullptr},
                 {"pixel_perfect", true},
                 {"control_mode", "Balanced"}},
        }));
        return body;
    }
    case AIOperateKey::art_fusion: {
        Json body = generating(cloud, kept);
        samplerFields(body, s);
        // Unit 0 is the style picture, unit 1 the structure picture. The structure model follows
        // from the requested module: "depth" gets the depth model, an unlisted module gets "".
        body["alwayson_scripts"] = controlNet(Json::array({
            Json{{"input_image", ""},
                 {"module", "ip-adapter_clip_sd15"},
                 {"model", descriptorStyleModel},
                 {"pixel_perfect", true},
                 {"control_mode", "Balanced"},
                 {"weight", keptValueOf(kept, "weight")}},
            Json{{"input_image", ""},
                 {"module", keptValueOf(kept, "module")},
                 {"model", moduleModel(keptValueOf(kept, "module")).toStdString()},
                 {"pixel_perfect", true},
                 {"threshold_a", artFusionThresholdA},
                 {"threshold_b", keptValueOf(kept, "threshold_b")},
                 {"control_mode", "Balanced"}},
        }));
        return body;
    }
    // Not reached by the operations without a case: the upscale ones have returned above, and
    // ai_matting has no task type.
    default:
        break;
    }
    return std::nullopt;
}

QList<PictureSlot> pictureSlots(AIOperateKey operation)
{
    using Put = PictureSlot::Put;
    switch (operation) {
    case AIOperateKey::repaint:
    case AIOperateKey::expand_pic:
        return {{"img", unitSlot(1, "input_image")},
                {"img1", unitSlot(0, "input_image")},
                {"img1_mask", unitSlot(0, "mask")}};
    case AIOperateKey::line_draft_coloring:
        return {{"img", unitSlot(0, "input_image")}};
    case AIOperateKey::similarity_graph:
        // Put::set replaces the null at /mask; Put::append turns the empty /init_images into a
        // list of one.
        return {{"mask", Json::json_pointer("/mask"), Put::set, /*optional=*/true},
                {"img", Json::json_pointer("/init_images"), Put::append}};
    case AIOperateKey::non_destructive:
    case AIOperateKey::fix_hd:
        return {{"img", Json::json_pointer("/image")}};
    case AIOperateKey::art_fusion:
        // Only the style picture for unit 0 may be an address; the structure picture may not.
        return {{"img", unitSlot(1, "input_image")},
                {"img1", unitSlot(0, "input_image"), Put::set, false, /*mayBeAddress=*/true}};
    case AIOperateKey::text_to_pic:
    case AIOperateKey::ai_matting:
        break;
    }
    return {};
}

} // namespace TaskDescriptor
