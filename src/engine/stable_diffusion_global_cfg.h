#pragma once

#include "core/json.h"
#include "engine/stable_diffusion.h"
#include "engine/stable_diffusion_advance_cfg.h"
#include "model/ai_operate_key.h"

#include <QString>

#include <string>

// The settings of one engine operation by operation name, in the order they were added (the
// order the file keeps).
using AdvanceCfgMap = nlohmann::ordered_map<std::string, StableDiffusionAdvanceCfg>;

// One engine configuration file: the connection and, per AI operation, the generation settings.
class StableDiffusionGlobalCfg {
public:
    StableDiffusion stableDiffusion;
    AdvanceCfgMap advanceds;

    // The default settings of every operation but fix_hd (no engine reads settings for it).
    static AdvanceCfgMap defAdvanceds();
    static StableDiffusionGlobalCfg defCfg();
    // The private engine's defaults: its host is the group's task server.
    static StableDiffusionGlobalCfg defPrivateCfg(const QString &host);

    // The operation's settings, or nothing when the file has none for it.
    StableDiffusionAdvanceCfg *advanced(AIOperateKey key);
    const StableDiffusionAdvanceCfg *advanced(AIOperateKey key) const;

    // `map` must be an object; in it "stable_diffusion" and "advanceds" are read leniently
    // (missing or not an object: empty). A null settings entry is left out; any other must be an
    // object of the right types. What cannot be read throws JsonTypeError.
    static StableDiffusionGlobalCfg fromJson(const Json &map);
    Json toJson() const;
    bool operator==(const StableDiffusionGlobalCfg &) const = default;
};
