/*
 * Wraps the entry list in an object with the single key "history_list"; the limit goes down to the
 * list reader, so entries beyond it never reach historyList.
 */
#include "model/prompt_history.h"

#include "core/json.h"
#include "model/typed_json.h"

PromptHistory PromptHistory::fromJson(const Json &map, qsizetype limit)
{
    TypedJson::requireObject(map, "PromptHistory");
    PromptHistory history;
    history.historyList = TypedJson::records<HistoryListItem>(TypedJson::list(map, "history_list"), limit);
    return history;
}

Json PromptHistory::toJson() const
{
    return Json{{"history_list", TypedJson::toJsonList(historyList)}};
}
