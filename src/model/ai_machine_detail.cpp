/*
 * Reads and writes a cloud task's state by building on the base task record: the shared progress
 * fields go through readProgress, and the two machine fields are added here.
 */
#include "model/ai_machine_detail.h"

#include "core/json.h"
#include "model/typed_json.h"

AiMachineDetail AiMachineDetail::fromJson(const Json &map)
{
    TypedJson::requireObject(map, "AiMachineDetail");
    AiMachineDetail d;
    // Passing false selects the tolerant counters, so a reply without them still parses.
    d.readProgress(map, false);
    d.alApi = TypedJson::text(map, "al_api");
    d.alToken = TypedJson::text(map, "al_token");
    return d;
}

Json AiMachineDetail::toJson() const
{
    Json json = AiTaskDetail::toJson();
    json["al_api"] = alApi.toStdString();
    json["al_token"] = alToken.toStdString();
    return json;
}
