/*
 * Makes engine configurations from built-in defaults or from parsed JSON, finds single operations
 * in them and turns them back into JSON. Both default builders fill the same operation table and
 * differ only in how the connection part is made. fromJson and toJson use the same two keys, and
 * entries stay in the order they were added.
 */
#include "engine/stable_diffusion_global_cfg.h"

#include "core/safe_convert.h"
#include "model/typed_json.h"

AdvanceCfgMap StableDiffusionGlobalCfg::defAdvanceds()
{
    using Key = AIOperateKey;
    // Row order becomes entry order in the map. Only repaint (0.75) and similarity_graph (0.4)
    // differ from the common 0.35.
    const std::pair<Key, double> entries[] = {
        {Key::text_to_pic, 0.35},
        {Key::repaint, 0.75},
        {Key::ai_matting, 0.35},
        {Key::expand_pic, 0.35},
        {Key::line_draft_coloring, 0.35},
        {Key::non_destructive, 0.35},
        {Key::similarity_graph, 0.4},
        {Key::art_fusion, 0.35},
    };
    AdvanceCfgMap map;
    for (const auto &[key, picDiff] : entries)
        map.emplace(AIOperateKeyExtension::name(key).toStdString(), StableDiffusionAdvanceCfg::defCfg(picDiff));
    return map;
}

StableDiffusionGlobalCfg StableDiffusionGlobalCfg::defCfg()
{
    StableDiffusionGlobalCfg cfg;
    cfg.stableDiffusion = StableDiffusion::defCfg();
    cfg.advanceds = defAdvanceds();
    return cfg;
}

StableDiffusionGlobalCfg StableDiffusionGlobalCfg::defPrivateCfg(const QString &host)
{
    StableDiffusionGlobalCfg cfg;
    cfg.stableDiffusion = StableDiffusion::defCfg(host);
    cfg.advanceds = defAdvanceds();
    return cfg;
}

StableDiffusionAdvanceCfg *StableDiffusionGlobalCfg::advanced(AIOperateKey key)
{
    const auto it = advanceds.find(AIOperateKeyExtension::name(key).toStdString());
    // The pointer leads into the map's own storage, which is a vector, so adding or removing an
    // entry can leave it dangling.
    return it == advanceds.end() ? nullptr : &it->second;
}

const StableDiffusionAdvanceCfg *StableDiffusionGlobalCfg::advanced(AIOperateKey key) const
{
    // The other overload only searches, so the cast lets nothing be changed, and the result is
    // const again on return.
    return const_cast<StableDiffusionGlobalCfg *>(this)->advanced(key);
}

StableDiffusionGlobalCfg StableDiffusionGlobalCfg::fromJson(const Json &map)
{
    // Checked first, so that a null or a list throws here instead of reading as an empty
    // configuration.
    TypedJson::requireObject(map, "StableDiffusionGlobalCfg");
    StableDiffusionGlobalCfg cfg;
    cfg.stableDiffusion = StableDiffusion::fromJson(SafeConvert::asMap(map, "stable_diffusion"));
    const Json advancedJson = SafeConvert::asMap(map, "advanceds");
    for (const auto &[name, value] : advancedJson.items()) {
        // A null entry counts as a missing one (loading adds a default "art_fusion" for it).
        if (!value.is_null())
            cfg.advanceds[name] = StableDiffusionAdvanceCfg::fromJson(value);
    }
    return cfg;
}

Json StableDiffusionGlobalCfg::toJson() const
{
    Json advancedJson = Json::object();
    for (const auto &[name, entry] : advanceds)
        advancedJson[name] = entry.toJson();
    Json out = Json::object();
    out["stable_diffusion"] = stableDiffusion.toJson();
    out["advanceds"] = std::move(advancedJson);
    return out;
}
