/*
 * Reads and writes one model record as three text keys; toJson writes all three even when empty,
 * so a key missing on reading comes back as "" on writing.
 */
#include "engine/stable_diffusion_model.h"

#include "core/json.h"
#include "core/safe_convert.h"

StableDiffusionModel StableDiffusionModel::fromJson(const Json &map)
{
    StableDiffusionModel model;
    model.title = SafeConvert::asString(map, "title");
    model.model_name = SafeConvert::asString(map, "model_name");
    model.sha256 = SafeConvert::asString(map, "sha256");
    return model;
}

Json StableDiffusionModel::toJson() const
{
    Json out = Json::object();
    out["title"] = SafeConvert::utf8(title);
    out["model_name"] = SafeConvert::utf8(model_name);
    out["sha256"] = SafeConvert::utf8(sha256);
    return out;
}
