/*
 * Builds the forbidden-word answer from its JSON, turning the "word" list into texts.
 */
#include "net/forbidden_word.h"

#include "core/json.h"
#include "model/optional_json.h"
#include "model/typed_json.h"

ForbiddenWord ForbiddenWord::fromJson(const Json &json)
{
    return ForbiddenWord{OptionalJson::textList(TypedJson::list(json, "word"))};
}
