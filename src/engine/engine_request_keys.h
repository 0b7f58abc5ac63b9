#pragma once

#include "core/json_fwd.h"
#include "engine/ai_engine_kind.h"
#include "model/ai_operate_key.h"

#include <QStringList>

#include <optional>

// The keys of the engine request map that each engine passes on for each operation, in order.
// A caller's map may hold more (the panels fill one map for every engine); what an engine does
// not list never reaches its request.
namespace EngineRequestKeys {

// The kept keys; nothing when the engine has no routine for the operation (ai_matting on every
// engine, fix_hd on the private engine).
std::optional<QStringList> kept(AIEngineKind engine, AIOperateKey operation);

// The request map cut to the kept keys (a kept key the map lacks stays absent); nothing when the
// engine has no routine for the operation.
std::optional<Json> filter(AIEngineKind engine, AIOperateKey operation, const Json &request);

} // namespace EngineRequestKeys
