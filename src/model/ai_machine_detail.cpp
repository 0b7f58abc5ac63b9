#include "model/ai_machine_detail.h"

#include "core/json.h"
#include "model/typed_json.h"

AiMachineDetail AiMachineDetail::fromJson(const Json &map)
{
    TypedJson::requireObject(map, "AiMachineDetail");
    AiMachineDetail d;
    d.total = TypedJson::integer(map, "total");
    d.progress = TypedJson::integer(map, "progress");
    d.sort = TypedJson::integer(map, "sort");
    d.time = TypedJson::integer(map, "time");
    d.output = TypedJson::text(map, "output");
    d.waitCount = TypedJson::integer(map, "wait_count");
    d.alApi = TypedJson::text(map, "al_api");
    d.alToken = TypedJson::text(map, "al_token");
    return d;
}

Json AiMachineDetail::toJson() const
{
    return Json{
        {"total", total},
        {"progress", progress},
        {"sort", sort},
        {"time", time},
        {"output", output.toStdString()},
        {"wait_count", waitCount},
        {"al_api", alApi.toStdString()},
        {"al_token", alToken.toStdString()},
    };
}
