/*
 * Builds the connection settings and converts them to and from JSON; reader and writer share their
 * key names, so a key must change in both.
 */
#include "engine/stable_diffusion.h"

#include "core/json.h"
#include "core/safe_convert.h"
#include "model/typed_json.h"

QString StableDiffusion::defaultHost()
{
    return QStringLiteral("http://127.0.0.1:7860");
}

StableDiffusion StableDiffusion::defCfg(const std::optional<QString> &host)
{
    StableDiffusion cfg;
    cfg.host = host.value_or(defaultHost());
    return cfg;
}

StableDiffusion StableDiffusion::fromJson(const Json &map)
{
    StableDiffusion cfg;
    cfg.host = SafeConvert::asString(map, "host");
    for (const Json &item : SafeConvert::asList(map, "modelList")) {
        // Checked before the conversion, so one bad entry fails the whole read instead of dropping
        // out of the list.
        TypedJson::requireObject(item, "StableDiffusionModel");
        cfg.modelList.append(StableDiffusionModel::fromJson(item));
    }
    return cfg;
}

Json StableDiffusion::toJson() const
{
    Json out = Json::object();
    out["host"] = SafeConvert::utf8(host);
    out["modelList"] = TypedJson::toJsonList(modelList);
    return out;
}
