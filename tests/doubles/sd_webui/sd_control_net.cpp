#include "sd_control_net.h"

#include "pydantic_fields.h"
#include "sd_pictures.h"

#include <algorithm>

namespace {

const std::vector<std::string> &modules()
{
    static const std::vector<std::string> list{
        "none", "canny", "depth", "depth_midas", "depth_zoe", "depth_leres", "lineart_realistic", "lineart_anime",
        "lineart_standard (from white bg & black line)", "invert (from white bg & black line)", "softedge_pidinet",
        "softedge_hed", "scribble_pidinet", "openpose", "openpose_full", "tile_resample", "shuffle", "inpaint_only",
        "inpaint_only+lama", "inpaint_global_harmonious", "reference_only", "reference_adain", "reference_adain+attn",
        "ip-adapter_clip_sd15", "ip-adapter-auto", "revision_clipvision", "t2ia_style_clipvision"};
    return list;
}

std::string controlNetLower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

std::string withoutHash(const std::string &entry)
{
    const auto bracket = entry.rfind(" [");
    return bracket == std::string::npos ? entry : entry.substr(0, bracket);
}

bool pythonTruth(const Json &value)
{
    if (value.is_boolean())
        return value.get<bool>();
    if (value.is_number())
        return value.get<double>() != 0;
    if (value.is_string() || value.is_array() || value.is_object())
        return !value.empty() && !(value.is_string() && value.get<std::string>().empty());
    return false;
}

bool needsNoModel(const std::string &module)
{
    return module.starts_with("reference_") || module.starts_with("revision_");
}

const std::pair<const char *, const char *> oldKeys[] = {{"input_image", "image"}, {"guidance", "guidance_end"}, {"lowvram", "low_vram"}};

// Old key names the extension still takes. The current release refuses a unit that holds both
// spellings; the old one maps every key in order, so the later spelling wins.
std::optional<ServiceError> renameOldKeys(Json &unit, SdControlNet::Version version)
{
    if (version == SdControlNet::Version::current) {
        for (const auto &[from, to] : oldKeys) {
            if (unit.contains(from) && unit.contains(to))
                return ServiceError::raised("AssertionError", std::string("Conflicting keys ") + from + " and " + to);
        }
    }
    Json renamed = Json::object();
    for (auto &[key, value] : unit.items()) {
        std::string name = key;
        for (const auto &[from, to] : oldKeys) {
            if (key == from)
                name = to;
        }
        renamed[name] = std::move(value);
    }
    unit = std::move(renamed);
    return std::nullopt;
}

const PydanticFields &unitFields()
{
    using T = FieldSpec::Type;
    static const PydanticFields fields({
        {"enabled", T::boolean, false, false},
        {"module", T::text, false, "none"},
        {"model", T::text, false, "None"},
        {"weight", T::number, false, 1.0, 0.0, 2.0},
        {"image", T::any, true, Json()},
        {"mask", T::any, true, Json()},
        {"resize_mode", T::any, false, "Crop and Resize"},
        {"low_vram", T::boolean, false, false},
        {"processor_res", T::integer, false, -1},
        {"threshold_a", T::number, false, -1.0},
        {"threshold_b", T::number, false, -1.0},
        {"guidance_start", T::number, false, 0.0, 0.0, 1.0},
        {"guidance_end", T::number, false, 1.0, 0.0, 1.0},
        {"pixel_perfect", T::boolean, false, false},
        {"control_mode", T::any, false, "Balanced"},
        {"hr_option", T::any, false, "Both"},
        {"save_detected_map", T::boolean, false, true},
    });
    return fields;
}

// Enumerations refuse anything but one of their texts (integers included).
void checkChoice(const Json &values, const char *key, const std::vector<std::string> &choices, Json &errors)
{
    const Json &value = values[key];
    if (value.is_string() && std::find(choices.begin(), choices.end(), value.get<std::string>()) != choices.end())
        return;
    std::string permitted;
    for (const std::string &choice : choices)
        permitted += (permitted.empty() ? "'" : ", '") + choice + "'";
    errors.push_back(Json{{"loc", {key}},
                          {"msg", "value is not a valid enumeration member; permitted: " + permitted},
                          {"type", "type_error.enum"}});
}

// The current release's unit model; answers the validated unit or the request's error.
std::optional<Json> validateUnit(Json unit, ServiceError &error)
{
    PydanticFields::Result result = unitFields().validate(std::move(unit), Json::array());
    Json &values = result.values;
    if (result.ok()) {
        checkChoice(values, "resize_mode",
                    {"Just Resize", "Crop and Resize", "Resize and Fill", "Scale to Fit (Inner Fit)", "Envelope (Outer Fit)"},
                    result.errors);
        checkChoice(values, "control_mode", {"Balanced", "My prompt is more important", "ControlNet is more important"},
                    result.errors);
        checkChoice(values, "hr_option", {"Both", "Low res only", "High res only"}, result.errors);
        const std::string module = values["module"].get<std::string>();
        if (!SdControlNet::knownModule(module))
            result.errors.push_back(Json{{"loc", {"module"}},
                                         {"msg", "module(" + module + ") not found in supported modules."},
                                         {"type", "value_error"}});
        if (values["guidance_start"].get<double>() > values["guidance_end"].get<double>())
            result.errors.push_back(Json{{"loc", {"__root__"}},
                                         {"msg", "guidance_start must not exceed guidance_end"},
                                         {"type", "value_error"}});
    }
    if (!result.ok()) {
        error = ServiceError::raised("ValidationError", PydanticFields::errorsText("ControlNetUnit", result.errors));
        return std::nullopt;
    }
    return values;
}

} // namespace

bool SdControlNet::knownModule(const std::string &module)
{
    return std::find(modules().begin(), modules().end(), module) != modules().end();
}

int SdControlNet::versionNumber(Version version)
{
    return version == Version::current ? 3 : 2;
}

std::optional<std::string> SdControlNet::resolveModel(const std::vector<std::string> &models, const std::string &name)
{
    if (std::find(models.begin(), models.end(), name) != models.end())
        return name;
    const std::string wanted = controlNetLower(name);
    for (const std::string &entry : models) {
        if (controlNetLower(withoutHash(entry)) == wanted)
            return entry;
    }
    std::optional<std::string> shortest;
    for (const std::string &entry : models) {
        if (controlNetLower(withoutHash(entry)).find(wanted) != std::string::npos && (!shortest || entry.size() < shortest->size()))
            shortest = entry;
    }
    return shortest;
}

SdControlNet::Outcome SdControlNet::run(Version version, const Json &script, const std::vector<std::string> &models,
                                        int unitCount)
{
    Outcome outcome;
    if (!script.is_object() || !script.contains("args") || !script["args"].is_array())
        return outcome;
    const Json &args = script["args"];
    // The script has this many argument slots; further units are dropped without a word. Every
    // unit is read (and by the current release validated) before the picture is made.
    const size_t slotCount = std::min(args.size(), size_t(std::max(unitCount, 0)));
    std::vector<Json> enabled;
    for (size_t i = 0; i < slotCount; ++i) {
        if (!args[i].is_object())
            continue;
        Json unit = args[i];
        if (auto conflict = renameOldKeys(unit, version)) {
            outcome.error = conflict;
            return outcome;
        }
        if (version == Version::current) {
            ServiceError error;
            std::optional<Json> valid = validateUnit(std::move(unit), error);
            if (!valid) {
                outcome.error = error;
                return outcome;
            }
            unit = std::move(*valid);
            if (!unit["enabled"].get<bool>())
                continue;
        } else if (unit.contains("enabled") && !pythonTruth(unit["enabled"])) {
            continue; // the old release reads the record's value as Python does: "false" is true
        }
        enabled.push_back(std::move(unit));
    }
    // From here on faults are raised while the picture is made: the service logs them and makes
    // the picture without ControlNet, whose units are only hooked in once all of them were read.
    const auto failed = [&outcome](std::string text) {
        outcome.logged.push_back(std::move(text));
        outcome.applied.clear();
        return outcome;
    };
    for (const Json &unit : enabled) {
        const std::string module = unit.value("module", Json("none")).is_string() ? unit.value("module", "none") : "none";
        if (!knownModule(module))
            return failed("unknown preprocessor " + module);
        std::string model;
        if (!needsNoModel(module)) {
            const Json given = unit.value("model", Json("None"));
            const std::string name = given.is_string() ? given.get<std::string>() : "None";
            const std::optional<std::string> found = name == "None" || name.empty() ? std::nullopt : resolveModel(models, name);
            if (!found)
                return failed("You have not selected any ControlNet Model.");
            model = *found;
        }
        const Json picture = unit.value("image", Json());
        if (picture.is_null())
            return failed("ControlNet unit has no input picture");
        SdPictures::Decoded decoded = SdPictures::decode(picture.is_object() ? picture.value("image", Json()) : picture);
        if (decoded.error)
            return failed("ControlNet unit picture: " + decoded.error->detail + decoded.error->errors);
        // The mask comes beside the picture, or with it as {"image", "mask"}; it must cover the
        // picture pixel for pixel.
        Json mask = unit.value("mask", Json());
        if (mask.is_null() && picture.is_object())
            mask = picture.value("mask", Json());
        if (!mask.is_null()) {
            const SdPictures::Decoded decodedMask = SdPictures::decode(mask);
            if (decodedMask.error)
                return failed("ControlNet unit mask: " + decodedMask.error->detail + decodedMask.error->errors);
            if (decodedMask.image.size() != decoded.image.size())
                return failed("ControlNet unit mask size " + std::to_string(decodedMask.image.width()) + "x"
                              + std::to_string(decodedMask.image.height()) + " differs from its picture's "
                              + std::to_string(decoded.image.width()) + "x" + std::to_string(decoded.image.height()));
        }
        const Json weight = unit.value("weight", Json(1.0));
        outcome.applied.push_back({module, model, weight.is_number() ? weight.get<double>() : 1.0, std::move(decoded.image)});
    }
    return outcome;
}
