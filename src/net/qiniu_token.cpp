/*
 * Converts the CDN access record to and from JSON, with the same five keys in both directions.
 */
#include "net/qiniu_token.h"

#include "core/json.h"
#include "core/safe_convert.h"

QiniuToken QiniuToken::fromJson(const Json &json)
{
    // The values fill the fields in declaration order, so reordering the struct's strings would
    // mix them up without a compile error.
    return QiniuToken{SafeConvert::asString(json, "token"), SafeConvert::asInt(json, "expired"),
                      SafeConvert::asString(json, "domain_base"), SafeConvert::asString(json, "domain_dir"),
                      SafeConvert::asString(json, "domain")};
}

Json QiniuToken::toJson() const
{
    Json json = Json::object();
    json["token"] = token.toStdString();
    json["expired"] = expired;
    json["domain_base"] = domainBase.toStdString();
    json["domain_dir"] = domainDir.toStdString();
    json["domain"] = domain.toStdString();
    return json;
}
