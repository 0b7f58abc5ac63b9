/*
 * Converts gears between JSON, text and objects. Reading is lenient: a missing or wrongly typed
 * field keeps its default, and text that does not hold a list gives an empty list.
 */
#include "platform/qm_gear_entity.h"
#include "core/json_reader.h"

QMGearEntity QMGearEntity::fromJson(const Json &json)
{
    QMGearEntity gear;
    if (!json.is_object())
        return gear;
    if (const auto it = json.find("threshold"); it != json.end() && it->is_number())
        gear.threshold = it->get<double>();
    if (const auto it = json.find("submitted"); it != json.end() && it->is_boolean())
        gear.submitted = it->get<bool>();
    return gear;
}

Json QMGearEntity::toJson() const
{
    return Json{{"threshold", threshold}, {"submitted", submitted}};
}

QString QMGearEntity::toString() const
{
    return QString::fromStdString(toJson().dump());
}

QList<QMGearEntity> QMGearEntity::listFromText(const QString &text)
{
    QList<QMGearEntity> gears;
    if (text.isEmpty())
        return gears;
    const Json json = JsonReader::readText(text.toUtf8()).value;
    if (json.is_discarded() || !json.is_array())
        return gears;
    // An item that is no object still yields a default gear, so [{"threshold":5},3] gives two
    // gears, thresholds 5 and 0.
    for (const Json &item : json)
        gears << fromJson(item);
    return gears;
}

QString QMGearEntity::listToText(const QList<QMGearEntity> &gears)
{
    // Starting from an array makes an empty list "[]"; a default Json would dump as "null".
    Json list = Json::array();
    for (const QMGearEntity &gear : gears)
        list.push_back(gear.toJson());
    return QString::fromStdString(list.dump());
}
