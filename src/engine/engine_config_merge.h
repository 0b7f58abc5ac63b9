#pragma once

#include "engine/stable_diffusion_global_cfg.h"

// Every window keeps its own copy of an engine's configuration file, and several may have one
// open at once (the connection dialog, the settings windows, art fusion, expand). A save must not
// undo what another window saved meanwhile, so it writes the newest file with only its own
// changes: those that set its copy apart from what it loaded.
namespace EngineConfigMerge {

// The file to write when a window saves `mine`, which it loaded (or last saved) as `loaded`,
// while the file now holds `newest`:
// - each operation's settings that differ from `loaded` (added, changed or removed) replace the
//   file's; the others stay as the file has them;
// - a host that names another service than the loaded one is written with its model list;
// - otherwise a model list refreshed from the service is written only while the file still names
//   that service: the list belongs to its host.
StableDiffusionGlobalCfg merge(const StableDiffusionGlobalCfg &newest, const StableDiffusionGlobalCfg &loaded,
                               const StableDiffusionGlobalCfg &mine);

} // namespace EngineConfigMerge
