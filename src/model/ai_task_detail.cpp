#include "model/ai_task_detail.h"

#include "core/json.h"
#include "model/typed_json.h"

namespace {

qint64 requiredInteger(const Json &map, const char *key)
{
    const auto it = map.find(key);
    if (it == map.end() || !it->is_number_integer())
        throw JsonTypeError(std::string("AiTaskDetail.") + key + " is not an integer");
    return it->get<qint64>();
}

} // namespace

AiTaskDetail AiTaskDetail::fromJson(const Json &map)
{
    TypedJson::requireObject(map, "AiTaskDetail");
    AiTaskDetail d;
    d.total = requiredInteger(map, "total");
    d.progress = requiredInteger(map, "progress");
    d.sort = requiredInteger(map, "sort");
    d.time = requiredInteger(map, "time");
    d.output = TypedJson::text(map, "output");
    d.waitCount = TypedJson::integer(map, "wait_count");
    return d;
}

Json AiTaskDetail::toJson() const
{
    return Json{
        {"total", total},
        {"progress", progress},
        {"sort", sort},
        {"time", time},
        {"output", output.toStdString()},
        {"wait_count", waitCount},
    };
}
