#include "model/ai_task_detail.h"

#include "core/json.h"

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
