/*
 * A three-way merge: it starts from the newest file and replays on it only what differs between
 * the window's copy and the copy that window loaded.
 */
#include "engine/engine_config_merge.h"

#include "engine/engine_host.h"

namespace EngineConfigMerge {

namespace {

// The plain comparison comes first because EngineHost::sameService answers false for two empty
// texts; without it an unset host would count as changed.
bool sameHost(const QString &a, const QString &b)
{
    return a == b || EngineHost::sameService(a, b);
}

} // namespace

StableDiffusionGlobalCfg merge(const StableDiffusionGlobalCfg &newest, const StableDiffusionGlobalCfg &loaded,
                               const StableDiffusionGlobalCfg &mine)
{
    StableDiffusionGlobalCfg merged = newest;
    // The connection test cuts the host to its origin in memory; that is no change of service.
    if (!sameHost(mine.stableDiffusion.host, loaded.stableDiffusion.host))
        merged.stableDiffusion = mine.stableDiffusion;
    else if (mine.stableDiffusion.modelList != loaded.stableDiffusion.modelList
             && sameHost(newest.stableDiffusion.host, mine.stableDiffusion.host))
        merged.stableDiffusion.modelList = mine.stableDiffusion.modelList;

    for (const auto &[name, entry] : mine.advanceds) {
        const auto before = loaded.advanceds.find(name);
        if (before == loaded.advanceds.end() || before->second != entry)
            merged.advanceds[name] = entry;
    }
    // An entry is removed only if it was loaded and is gone from this copy; one that another
    // window added meanwhile is in neither map and stays.
    for (const auto &[name, entry] : loaded.advanceds) {
        if (mine.advanceds.find(name) == mine.advanceds.end())
            merged.advanceds.erase(name);
    }
    return merged;
}

} // namespace EngineConfigMerge
