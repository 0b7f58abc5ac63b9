/*
 * Converts the download addresses to and from JSON, each platform being optional on its own.
 */
#include "model/download_ext_url.h"

#include "core/json.h"
#include "model/optional_json.h"
#include "model/typed_json.h"

DownloadExtUrl DownloadExtUrl::fromJson(const Json &json)
{
    return DownloadExtUrl{OptionalJson::text(json, "mac_arm"), OptionalJson::text(json, "mac_intel"),
                          OptionalJson::text(json, "windows")};
}

Json DownloadExtUrl::toJson() const
{
    // All three keys are written; an address without a value goes through orNull instead of being
    // left out.
    Json json = Json::object();
    json["mac_arm"] = OptionalJson::orNull(macArm);
    json["mac_intel"] = OptionalJson::orNull(macIntel);
    json["windows"] = OptionalJson::orNull(windows);
    return json;
}
