/*
 * Supplies the default generation settings and converts them to and from JSON. Reading goes
 * through one template, field, which the typed readers call with the JSON type they accept, and
 * writing goes through orNull, its counterpart. An empty field therefore survives a round trip as
 * null, distinct from false, 0 or empty text. A new setting needs a line in both fromJson and
 * toJson, or it is lost when the file is saved.
 */
#include "engine/stable_diffusion_advance_cfg.h"

#include "core/json.h"
#include "core/safe_convert.h"
#include "model/typed_json.h"

#include <string_view>

namespace {

// A key read with its own JSON type: missing or null gives nothing, another type cannot be read.
template<typename T>
std::optional<T> field(const Json &map, std::string_view key, bool (Json::*hasType)() const noexcept,
                       const char *wanted)
{
    const auto it = map.find(key);
    if (it == map.end() || it->is_null())
        return std::nullopt;
    // The type test is a pointer to a Json member function. A text under "sampling_step" gives
    // "StableDiffusionAdvanceCfg.sampling_step: expected a whole number, found string".
    if (!((*it).*hasType)())
        throw JsonTypeError("StableDiffusionAdvanceCfg." + std::string(key) + ": expected " + wanted + ", found "
                            + it->type_name());
    // QString is built by way of std::string; if constexpr keeps the unused branch from being
    // compiled for the type.
    if constexpr (std::is_same_v<T, QString>)
        return QString::fromStdString(it->template get<std::string>());
    else
        return it->template get<T>();
}

std::optional<QString> text(const Json &map, std::string_view key)
{
    return field<QString>(map, key, &Json::is_string, "a string");
}

std::optional<qint64> whole(const Json &map, std::string_view key)
{
    // The test looks at how the number is stored, so 30 passes and 30.0 is refused.
    return field<qint64>(map, key, &Json::is_number_integer, "a whole number");
}

// A whole number is taken as a real too.
std::optional<double> real(const Json &map, std::string_view key)
{
    return field<double>(map, key, &Json::is_number, "a number");
}

std::optional<bool> flag(const Json &map, std::string_view key)
{
    return field<bool>(map, key, &Json::is_boolean, "a boolean");
}

template<typename T>
Json orNull(const std::optional<T> &value)
{
    // Presence is tested, not the value, so a stored false or 0 is written as it is.
    if (!value)
        return nullptr;
    if constexpr (std::is_same_v<T, QString>)
        return SafeConvert::utf8(*value);
    else
        return *value;
}

} // namespace

StableDiffusionAdvanceCfg StableDiffusionAdvanceCfg::defCfg(double picDiff)
{
    StableDiffusionAdvanceCfg cfg;
    // Set to empty text rather than left unset, so the defaults are written with "" and not null.
    cfg.model = QString();
    cfg.sampling = QStringLiteral("DPM++ 2M Karras");
    cfg.sampling_step = 30;
    cfg.text_strength = 7;
    cfg.random_seed = -1;
    cfg.pic_diff = picDiff;
    cfg.artFusionModel = QStringLiteral("Canny");
    cfg.style_strength = 1.0;
    cfg.detail_strength = 200;
    cfg.textDistort_Strength = 7.0;
    cfg.fixHD = true;
    return cfg;
}

StableDiffusionAdvanceCfg StableDiffusionAdvanceCfg::fromJson(const Json &map)
{
    TypedJson::requireObject(map, "StableDiffusionAdvanceCfg");
    StableDiffusionAdvanceCfg cfg;
    // The first mistyped key throws, so a caller gets a complete configuration or none.
    cfg.model = text(map, "model");
    cfg.sampling = text(map, "sampling");
    cfg.sampling_step = whole(map, "sampling_step");
    cfg.text_strength = whole(map, "text_strength");
    cfg.random_seed = whole(map, "random_seed");
    cfg.pic_diff = real(map, "pic_diff");
    cfg.artFusionModel = text(map, "artFusionModel");
    cfg.style_strength = real(map, "style_strength");
    cfg.detail_strength = whole(map, "detail_strength");
    cfg.textDistort_Strength = real(map, "textDistort_Strength");
    cfg.fixHD = flag(map, "fixHD");
    return cfg;
}

Json StableDiffusionAdvanceCfg::toJson() const
{
    Json out = Json::object();
    out["model"] = orNull(model);
    out["sampling"] = orNull(sampling);
    out["sampling_step"] = orNull(sampling_step);
    out["text_strength"] = orNull(text_strength);
    out["random_seed"] = orNull(random_seed);
    out["pic_diff"] = orNull(pic_diff);
    out["artFusionModel"] = orNull(artFusionModel);
    out["style_strength"] = orNull(style_strength);
    out["detail_strength"] = orNull(detail_strength);
    out["textDistort_Strength"] = orNull(textDistort_Strength);
    out["fixHD"] = orNull(fixHD);
    return out;
}
