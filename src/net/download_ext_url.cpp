/*
 * Maps three optional download texts to and from JSON; toJson() writes all three keys each time.
 */
#include "net/download_ext_url.h"

#include "net/typed_json.h"

DownloadExtUrl DownloadExtUrl::fromJson(const Json &json)
{
    // The values go in by position, so their order must match the struct's.
    return DownloadExtUrl{TypedJson::optString(json, "mac_arm"), TypedJson::optString(json, "mac_intel"),
                          TypedJson::optString(json, "windows")};
}

Json DownloadExtUrl::toJson() const
{
    Json json = Json::object();
    json["mac_arm"] = TypedJson::orNull(macArm);
    json["mac_intel"] = TypedJson::orNull(macIntel);
    json["windows"] = TypedJson::orNull(windows);
    return json;
}
