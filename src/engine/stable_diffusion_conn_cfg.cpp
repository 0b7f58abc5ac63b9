/*
 * Converts an engine entry's host to and from JSON, keeping a missing host (null) apart from an
 * empty one ("").
 */
#include "engine/stable_diffusion_conn_cfg.h"

#include "core/json.h"
#include "core/safe_convert.h"
#include "model/typed_json.h"

StableDiffusionConnCfg StableDiffusionConnCfg::defCfg(const QString &host)
{
    StableDiffusionConnCfg cfg;
    cfg.host = host;
    return cfg;
}

StableDiffusionConnCfg StableDiffusionConnCfg::fromJson(const Json &map)
{
    TypedJson::requireObject(map, "StableDiffusionConnCfg");
    StableDiffusionConnCfg cfg;
    const auto it = map.find("host");
    if (it != map.end() && !it->is_null())
        cfg.host = TypedJson::text(map, "host");
    return cfg;
}

Json StableDiffusionConnCfg::toJson() const
{
    Json out = Json::object();
    // Both branches are spelled as Json because the conditional operator needs a common type.
    out["host"] = host ? Json(SafeConvert::utf8(*host)) : Json(nullptr);
    return out;
}
