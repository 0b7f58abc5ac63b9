/*
 * Reads and writes a task's progress, with one reading routine serving both a strict and a
 * tolerant reply. fromJson checks for an object, then readProgress fills the fields, and its flag
 * picks how the counters are read.
 */
#include "model/ai_task_detail.h"

#include "core/json.h"
#include "model/typed_json.h"

namespace {

// Throws for an absent, null or text value; even 3.0 is refused, since the test looks at the
// stored JSON type and not at the value.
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
    d.readProgress(map, true);
    return d;
}

void AiTaskDetail::readProgress(const Json &map, bool countersRequired)
{
    const auto counter = [&map, countersRequired](const char *key) {
        return countersRequired ? requiredInteger(map, key) : TypedJson::integer(map, key);
    };
    total = counter("total");
    progress = counter("progress");
    sort = counter("sort");
    time = counter("time");
    output = TypedJson::text(map, "output");
    // Uses the tolerant reader in both modes, so a missing wait_count does not reject a strict
    // reply.
    waitCount = TypedJson::integer(map, "wait_count");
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
