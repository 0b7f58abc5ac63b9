/*
 * Converts the answer to a submitted cloud task to and from JSON, checking that it is an object
 * before its texts are read.
 */
#include "model/ai_task_info.h"

#include "core/json.h"
#include "model/typed_json.h"

AiTaskInfo AiTaskInfo::fromJson(const Json &map)
{
    TypedJson::requireObject(map, "AiTaskInfo");
    AiTaskInfo info;
    info.taskId = TypedJson::text(map, "task_id");
    info.outputName = TypedJson::text(map, "output_name");
    return info;
}

Json AiTaskInfo::toJson() const
{
    return Json{{"task_id", taskId.toStdString()}, {"output_name", outputName.toStdString()}};
}
