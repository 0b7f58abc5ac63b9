#pragma once

#include "core/json.h"
#include "engine/ai_engine_kind.h"
#include "model/ai_operate_key.h"

#include <QList>
#include <QString>

#include <optional>

class StableDiffusionAdvanceCfg;

// The job description that the cloud and private engines send for an operation: a body in the
// vocabulary of the Stable Diffusion web API, with its task type. Both engines build the same
// descriptor; the cloud one starts with "type": "fast" and leaves every picture slot empty until
// the hand-over to its machine, the private one carries its pictures from the start. The picture
// slots are one table (pictureSlots) that both fill, so the two roads cannot drift apart.
namespace TaskDescriptor {

// "pixvane_txt2img", ...; nothing for an operation no task server runs (ai_matting).
std::optional<QString> taskType(AIOperateKey operation);

// Whether the operation's builder reads the operation's generation settings.
bool needsSettings(AIOperateKey operation);

// The descriptor with empty picture slots. `kept` is the request map cut to the engine's kept keys
// (a key it lacks reads as null); `settings` the operation's entry, required when needsSettings.
// Nothing for an operation the engine does not run.
std::optional<Json> build(AIEngineKind engine, AIOperateKey operation, const Json &kept,
                          const StableDiffusionAdvanceCfg *settings);

// Where a picture of the request map goes in the descriptor.
struct PictureSlot {
    enum class Put {
        set,      // replaces the value at `where` (a key missing there is added at the end)
        append,   // appended to the list at `where`
    };
    const char *requestKey;
    Json::json_pointer where;
    Put put = Put::set;
    // The slot is filled only when the request map has the key.
    bool optional = false;
    // The picture may be an http(s) address instead of a file (the style picture).
    bool mayBeAddress = false;
};

// The operation's picture slots, in the order they are filled.
QList<PictureSlot> pictureSlots(AIOperateKey operation);

} // namespace TaskDescriptor
