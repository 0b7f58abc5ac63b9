/*
 * Converts one library page: the words go through PromptWordListItem one by one, and the member
 * pageSize travels under the key "page_size".
 */
#include "model/prompt_word_list.h"

#include "core/json.h"
#include "model/typed_json.h"

PromptWordList PromptWordList::fromJson(const Json &map)
{
    TypedJson::requireObject(map, "PromptWordList");
    PromptWordList page;
    page.list = TypedJson::records<PromptWordListItem>(TypedJson::list(map, "list"));
    page.pageSize = TypedJson::integer(map, "page_size");
    return page;
}

Json PromptWordList::toJson() const
{
    return Json{{"list", TypedJson::toJsonList(list)}, {"page_size", pageSize}};
}
