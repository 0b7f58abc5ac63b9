/*
 * Reads an advertisement report from JSON text into an AdlogInfo and writes one back as JSON. Text
 * goes through fromText to fromJson, which checks the shape and fills the fields with the help of
 * the small readers. A broken rule leaves as std::invalid_argument, so a caller never receives a
 * half-filled report. toJson goes the other way and checks nothing.
 */
#include "platform/adlog_info.h"
#include "core/json_reader.h"

#include <stdexcept>

namespace {

// A missing key and a null both count as no text. A value of another type throws instead of being
// converted, so the number 5 does not become "5".
std::optional<QString> optionalReportText(const Json &json, const char *key)
{
    const auto it = json.find(key);
    if (it == json.end() || it->is_null())
        return std::nullopt;
    if (!it->is_string())
        throw std::invalid_argument(std::string("ad report: \"") + key + "\" is not a text");
    return QString::fromStdString(it->get<std::string>());
}

QString requiredText(const Json &json, const char *key)
{
    // Only a missing or null value is refused here; an empty string passes as a text.
    std::optional<QString> text = optionalReportText(json, key);
    if (!text)
        throw std::invalid_argument(std::string("ad report: \"") + key + "\" is missing");
    return *text;
}

double readPrice(const Json &json)
{
    const auto it = json.find("price");
    if (it == json.end() || it->is_null())
        return 0.0;
    if (!it->is_number())
        throw std::invalid_argument("ad report: \"price\" is not a number");
    const double price = it->get<double>();
    // Zero, negative zero included, leaves as plain 0.0.
    if (price == 0)
        return 0.0;
    bool ok = false;
    // Rounds by way of the printed form: 12.3456 prints as "12.35" and is read back as 12.35.
    const double rounded = QString::number(price, 'f', 2).toDouble(&ok);
    return ok ? rounded : 0.0;
}

Json reportTextOrNull(const std::optional<QString> &text)
{
    return text ? Json(text->toStdString()) : Json();
}

} // namespace

AdlogInfo AdlogInfo::fromText(const QString &text)
{
    const Json json = JsonReader::readText(text.toUtf8()).value;
    if (json.is_discarded())
        throw std::invalid_argument("ad report: not JSON");
    return fromJson(json);
}

AdlogInfo AdlogInfo::fromJson(const Json &json)
{
    if (!json.is_object())
        throw std::invalid_argument("ad report: not a JSON object");
    AdlogInfo info;
    info.code = optionalReportText(json, "code");
    info.msg = optionalReportText(json, "msg");
    // Unlike the texts, a value of the wrong type does not fail the report: it is ignored and the
    // flag stays unset.
    if (const auto it = json.find("urlEncoder"); it != json.end() && it->is_boolean())
        info.urlEncoder = it->get<bool>();
    if (const auto it = json.find("data"); it != json.end() && !it->is_null()) {
        if (!it->is_object())
            throw std::invalid_argument("ad report: \"data\" is not an object");
        Data data;
        data.price = readPrice(*it);
        data.adTag = requiredText(*it, "adTag");
        data.adType = requiredText(*it, "adType");
        data.adVendor = requiredText(*it, "adVendor");
        data.event = requiredText(*it, "event");
        data.posId = requiredText(*it, "posId");
        data.slot = requiredText(*it, "slot");
        data.platformId = optionalReportText(*it, "platformId");
        info.data = std::move(data);
    }
    return info;
}

Json AdlogInfo::toJson() const
{
    Json json = Json::object();
    json["code"] = reportTextOrNull(code);
    if (data) {
        json["data"] = Json{{"price", data->price},
                            {"adTag", data->adTag.toStdString()},
                            {"adType", data->adType.toStdString()},
                            {"adVendor", data->adVendor.toStdString()},
                            {"event", data->event.toStdString()},
                            {"posId", data->posId.toStdString()},
                            {"slot", data->slot.toStdString()},
                            {"platformId", reportTextOrNull(data->platformId)}};
    }
    json["msg"] = reportTextOrNull(msg);
    // An unset flag is written as null, which fromJson reads back as unset.
    json["urlEncoder"] = urlEncoder ? Json(*urlEncoder) : Json();
    return json;
}
