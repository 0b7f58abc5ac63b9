/*
 * Turns the login base data into a struct and back with one set of six keys, so what toJson()
 * writes is found again by fromJson(). Scalars, lists and maps are read through SafeConvert; cmds
 * stays raw JSON in both directions.
 */
#include "net/base_info.h"

#include "core/safe_convert.h"
#include "model/optional_json.h"
#include "model/typed_json.h"

BaseInfo BaseInfo::fromJson(const Json &json)
{
    BaseInfo info;
    info.versionJsx = SafeConvert::asInt(json, "version_jsx");
    info.webUrl = SafeConvert::asString(json, "web_url");
    info.jsxList = OptionalJson::textList(SafeConvert::asList(json, "jsx_list"));
    info.cmds = SafeConvert::asMap(json, "cmds");
    info.forbiddenWordV = SafeConvert::asInt(json, "forbidden_word_v");
    info.downloadExtUrl = DownloadExtUrl::fromJson(SafeConvert::asMap(json, "download_ext_url"));
    return info;
}

Json BaseInfo::toJson() const
{
    Json json = Json::object();
    json["version_jsx"] = versionJsx;
    json["web_url"] = webUrl.toStdString();
    // Starts as an array so that an empty jsxList is written as [] and not as null.
    Json list = Json::array();
    for (const QString &item : jsxList)
        list.push_back(item.toStdString());
    json["jsx_list"] = std::move(list);
    json["cmds"] = cmds;
    json["forbidden_word_v"] = forbiddenWordV;
    json["download_ext_url"] = downloadExtUrl.toJson();
    return json;
}
