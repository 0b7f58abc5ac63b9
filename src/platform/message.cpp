/*
 * Builds the JSON form of a bridge message; callParams stays a text inside it, and without
 * callbacks the list is an empty array.
 */
#include "platform/message.h"

#include "core/safe_convert.h"

Json Message::toJson() const
{
    Json callbacks = Json::array();
    for (const QString &id : nativeCallbackMethod)
        callbacks.push_back(SafeConvert::utf8(id));
    Json json = Json::object();
    json["callNativeMethod"] = SafeConvert::utf8(callNativeMethod);
    json["callParams"] = SafeConvert::utf8(callParams);
    json["nativeCallbackMethod"] = std::move(callbacks);
    json["urlEncoder"] = urlEncoder;
    return json;
}
