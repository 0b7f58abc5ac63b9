/*
 * Converts one word with the typed readers, under keys named like the members.
 */
#include "model/prompt_word_list_item.h"

#include "core/json.h"
#include "model/typed_json.h"

PromptWordListItem PromptWordListItem::fromJson(const Json &map)
{
    TypedJson::requireObject(map, "PromptWordListItem");
    PromptWordListItem item;
    item.id = TypedJson::integer(map, "id");
    // Only the level is narrowed to int; ids stay 64 bits wide, as PromptUtil makes new ones from
    // the clock in milliseconds.
    item.level = static_cast<int>(TypedJson::integer(map, "level"));
    item.key = TypedJson::text(map, "key");
    item.name = TypedJson::text(map, "name");
    return item;
}

Json PromptWordListItem::toJson() const
{
    return Json{{"id", id}, {"level", level}, {"key", key.toStdString()}, {"name", name.toStdString()}};
}
