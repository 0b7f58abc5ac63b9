/*
 * Reads and writes the placement record: single texts and reals, a row of number lists and a
 * free-form map. Reading is lenient: single values go through SafeConvert, and lists through
 * reals(), which turns each element into a double with itemValue(). Writing uses realsJson() for
 * the same lists, so both directions must name the same keys.
 */
#include "model/ps_config.h"

#include "core/number_text.h"
#include "core/safe_convert.h"

namespace {

// An item counts by its text form: a number, or a text that parses as one. A bool's text is not a
// number, so unlike the single reals it reads as 0 here.
double itemValue(const Json &item)
{
    // Integers and reals both become double here, so 512 and 512.0 are the same from now on.
    if (item.is_number())
        return item.get<double>();
    if (item.is_string()) {
        bool ok = false;
        const double value = NumberText::parseDouble(QString::fromStdString(item.get<std::string>()), &ok);
        // A text that does not parse counts as 0 whatever the parser returned with it.
        return ok ? value : 0.0;
    }
    return 0.0;
}

QList<double> reals(const Json &map, std::string_view key)
{
    QList<double> out;
    // An unreadable element becomes 0 instead of being dropped, so the later ones keep their
    // positions: [1, "2.5", true, null] gives 1, 2.5, 0, 0. The list's length is not checked, so
    // code that indexes it must do that itself.
    for (const Json &item : SafeConvert::asList(map, key))
        out.append(itemValue(item));
    return out;
}

Json realsJson(const QList<double> &values)
{
    // Started as an array because a default Json is null, and an empty list would then be written
    // as null instead of [].
    Json out = Json::array();
    for (double value : values)
        out.push_back(value);
    return out;
}

} // namespace

PSConfig PSConfig::fromJson(const Json &map)
{
    PSConfig c;
    c.type = SafeConvert::asString(map, "type");
    c.sizeType = SafeConvert::asString(map, "sizeType");
    c.padding = SafeConvert::asDouble(map, "padding");
    c.zoom = SafeConvert::asDouble(map, "zoom");
    c.canvas_zoom = SafeConvert::asDouble(map, "canvas_zoom");
    c.canvas_horizontal = SafeConvert::asDouble(map, "canvas_horizontal");
    c.canvas_vertical = SafeConvert::asDouble(map, "canvas_vertical");
    c.bounds = reals(map, "bounds");
    c.doc_size = reals(map, "doc_size");
    c.size = reals(map, "size");
    c.size_ai = reals(map, "size_ai");
    c.size_expend = reals(map, "size_expend");
    c.size_expend_ori = reals(map, "size_expend_ori");
    c.pos_ui = reals(map, "pos_ui");
    c.pos_ui_size = reals(map, "pos_ui_size");
    c.pos_center = reals(map, "pos_center");
    c.pos_lt = reals(map, "pos_lt");
    c.pos_rb = reals(map, "pos_rb");
    // Kept as JSON and written back by toJson() unconverted, so its numbers keep their kind,
    // unlike those in the lists above.
    c.extraData = SafeConvert::asMap(map, "extra_data");
    return c;
}

Json PSConfig::toJson() const
{
    return Json{
        {"type", type.toStdString()},
        {"sizeType", sizeType.toStdString()},
        {"padding", padding},
        {"zoom", zoom},
        {"canvas_zoom", canvas_zoom},
        {"canvas_horizontal", canvas_horizontal},
        {"canvas_vertical", canvas_vertical},
        {"bounds", realsJson(bounds)},
        {"doc_size", realsJson(doc_size)},
        {"size", realsJson(size)},
        {"size_ai", realsJson(size_ai)},
        {"size_expend", realsJson(size_expend)},
        {"size_expend_ori", realsJson(size_expend_ori)},
        {"pos_ui", realsJson(pos_ui)},
        {"pos_ui_size", realsJson(pos_ui_size)},
        {"pos_center", realsJson(pos_center)},
        {"pos_lt", realsJson(pos_lt)},
        {"pos_rb", realsJson(pos_rb)},
        {"extra_data", extraData},
    };
}
