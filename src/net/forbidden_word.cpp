#include "net/forbidden_word.h"

#include "net/typed_json.h"

ForbiddenWord ForbiddenWord::fromJson(const Json &json)
{
    return ForbiddenWord{TypedJson::textList(TypedJson::requiredList(json, "word"))};
}
