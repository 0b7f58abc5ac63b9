/*
 * Converts one prompt-history entry to and from JSON, with each word list read as
 * PromptWordListItem records. The entry is local until returned, so an exception leaves no
 * half-filled one behind.
 */
#include "model/history_list_item.h"

#include "core/json.h"
#include "model/typed_json.h"

HistoryListItem HistoryListItem::fromJson(const Json &map)
{
    TypedJson::requireObject(map, "HistoryListItem");
    HistoryListItem item;
    item.promptArr = TypedJson::records<PromptWordListItem>(TypedJson::list(map, "promptArr"));
    item.name = TypedJson::text(map, "name");
    item.time = TypedJson::text(map, "time");
    // Required like promptArr: an entry without negative words must still carry an empty list.
    item.negativePromptArr = TypedJson::records<PromptWordListItem>(TypedJson::list(map, "negativePromptArr"));
    return item;
}

Json HistoryListItem::toJson() const
{
    return Json{
        {"promptArr", TypedJson::toJsonList(promptArr)},
        {"name", name.toStdString()},
        {"time", time.toStdString()},
        {"negativePromptArr", TypedJson::toJsonList(negativePromptArr)},
    };
}
