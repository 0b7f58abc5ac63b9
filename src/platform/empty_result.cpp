/*
 * Converts a bridge reply between JSON and an EmptyResult without refusing any shape: a reply that
 * is no object gives a result with no code, no message and null data.
 */
#include "platform/empty_result.h"

#include "core/safe_convert.h"

namespace {

std::optional<QString> optionalText(const Json &json, const char *key)
{
    // The key is checked before it is read, because indexing a const Json needs a key that exists.
    if (!json.is_object() || !json.contains(key) || json[key].is_null())
        return std::nullopt;
    const Json &value = json[key];
    if (value.is_string())
        return SafeConvert::toString(value);
    // A number 200 becomes the text "200", and an object its JSON form.
    return QString::fromStdString(value.dump());
}

Json textOrNull(const std::optional<QString> &text)
{
    return text ? Json(SafeConvert::utf8(*text)) : Json();
}

} // namespace

EmptyResult EmptyResult::fromJson(const Json &json)
{
    EmptyResult result;
    result.code = optionalText(json, "code");
    if (json.is_object() && json.contains("data"))
        result.data = json["data"];
    result.msg = optionalText(json, "msg");
    return result;
}

Json EmptyResult::toJson() const
{
    Json json = Json::object();
    json["code"] = textOrNull(code);
    json["data"] = data;
    json["msg"] = textOrNull(msg);
    return json;
}
