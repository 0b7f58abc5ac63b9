/*
 * Converts a loaded library tab, its words through PromptWordListItem. The keys "hasMore" and
 * "isSuc" are spelled like the members, unlike the "page_size" of PromptWordList, and must match
 * in both directions.
 */
#include "model/prompt_word_super_list.h"

#include "core/json.h"
#include "model/typed_json.h"

PromptWordSuperList PromptWordSuperList::fromJson(const Json &map)
{
    TypedJson::requireObject(map, "PromptWordSuperList");
    PromptWordSuperList tab;
    tab.list = TypedJson::records<PromptWordListItem>(TypedJson::list(map, "list"));
    tab.hasMore = TypedJson::boolean(map, "hasMore");
    tab.page = TypedJson::integer(map, "page");
    tab.isSuc = TypedJson::boolean(map, "isSuc");
    return tab;
}

Json PromptWordSuperList::toJson() const
{
    return Json{{"list", TypedJson::toJsonList(list)}, {"hasMore", hasMore}, {"page", page}, {"isSuc", isSuc}};
}
