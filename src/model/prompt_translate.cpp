/*
 * Converts the answer's single text under "translate", checking that the answer is an object
 * before the field is read.
 */
#include "model/prompt_translate.h"

#include "core/json.h"
#include "model/typed_json.h"

PromptTranslate PromptTranslate::fromJson(const Json &map)
{
    TypedJson::requireObject(map, "PromptTranslate");
    PromptTranslate t;
    t.translate = TypedJson::text(map, "translate");
    return t;
}

Json PromptTranslate::toJson() const
{
    return Json{{"translate", translate.toStdString()}};
}
