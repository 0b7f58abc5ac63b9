/*
 * Reads and writes a result history, handing the limit to the list reader so that a long file need
 * not be converted whole.
 */
#include "model/generate_history.h"

#include "core/json.h"
#include "model/typed_json.h"

GenerateHistory GenerateHistory::fromJson(const Json &map, qsizetype limit)
{
    TypedJson::requireObject(map, "GenerateHistory");
    GenerateHistory history;
    history.list = TypedJson::records<ImageListItem>(TypedJson::list(map, "list"), limit);
    return history;
}

Json GenerateHistory::toJson() const
{
    return Json{{"list", TypedJson::toJsonList(list)}};
}
