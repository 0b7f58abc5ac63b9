/*
 * Converts the art fusion style list to and from JSON, with one PicItem record for each element of
 * "list".
 */
#include "model/mix_style.h"

#include "core/json.h"
#include "model/typed_json.h"

MixStyle MixStyle::fromJson(const Json &map)
{
    TypedJson::requireObject(map, "MixStyle");
    MixStyle style;
    style.list = TypedJson::records<PicItem>(TypedJson::list(map, "list"));
    return style;
}

Json MixStyle::toJson() const
{
    return Json{{"list", TypedJson::toJsonList(list)}};
}
