/*
 * Turns JSON values into the types of declared fields by pydantic's rules of conversion, and
 * reports what does not fit in pydantic's own error form. Control runs from parseBody, which makes
 * an object out of the raw bytes, to validate, which passes the fields through convert, and
 * errorsText puts collected errors into words. The helpers at the top return nothing when a value
 * cannot be converted and leave the wording to convert, which then applies the limits. The field
 * list given at construction is the only state kept, and validating does not change it.
 */
#include "pydantic_fields.h"

#include <QRegularExpression>

#include <cmath>
#include <cstdlib>

namespace {

constexpr size_t maxIntText = 4300; // Python's limit on digits converted from text

// An error entry without its place. The callers add "loc", since only they know where the value
// stood.
Json fail(const char *msg, const char *type)
{
    return Json{{"msg", msg}, {"type", type}};
}

// Text made of blanks alone gives "", which neither number pattern below accepts.
std::string strip(const std::string &text)
{
    const auto first = text.find_first_not_of(" \t\n\r\f\v");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\n\r\f\v");
    return text.substr(first, last - first + 1);
}

std::string lower(std::string text)
{
    // std::tolower is undefined for negative values, which a plain char can have for bytes above
    // 127. The cast prevents that.
    for (char &c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Called after a pattern has checked where the underscores stand. They have to go because strtoll
// and strtod stop at the first one: "1_000" would read as 1.
std::string withoutUnderscores(std::string text)
{
    std::erase(text, '_');
    return text;
}

// Python's int(text): blanks around, a sign, digits with single underscores between them.
std::optional<Json> intFromText(const std::string &raw)
{
    if (raw.size() > maxIntText)
        return std::nullopt;
    // Takes "42", "-7" and "1_000", but not "1__0", "_1" or "".
    static const QRegularExpression pattern(QStringLiteral("^[+-]?\\d+(?:_\\d+)*$"));
    const std::string text = strip(raw);
    if (!pattern.match(QString::fromStdString(text)).hasMatch())
        return std::nullopt;
    // strtoll sets errno on overflow but does not clear it on success, so a leftover ERANGE would
    // spoil the check below.
    errno = 0;
    const long long value = std::strtoll(withoutUnderscores(text).c_str(), nullptr, 10);
    // Python's integers have no upper bound. A number beyond long long goes on as a double: it
    // loses digits but keeps its size, so convert can still hold it against the limits.
    if (errno == ERANGE)
        return Json(std::strtod(withoutUnderscores(text).c_str(), nullptr));
    return Json(value);
}

// Python's float(text).
std::optional<double> floatFromText(const std::string &raw)
{
    const std::string text = lower(strip(raw));
    // The sign is taken off in body only, to recognise the words for infinity and NaN. The pattern
    // and strtod below use text, which still has it.
    std::string body = text;
    double sign = 1;
    if (!body.empty() && (body[0] == '+' || body[0] == '-')) {
        sign = body[0] == '-' ? -1 : 1;
        body.erase(0, 1);
    }
    if (body == "nan")
        return std::nan("");
    if (body == "inf" || body == "infinity")
        return sign * INFINITY;
    // Wanted before strtod, which would also take hexadecimal text and ignore a tail. "1.", ".5"
    // and "1_0e3" pass; ".", "1e" and "0x10" do not. The text is in lower case by now, so "E"
    // needs no place in the pattern.
    static const QRegularExpression pattern(QStringLiteral(
        "^[+-]?(?:\\d(?:_?\\d)*(?:\\.(?:\\d(?:_?\\d)*)?)?|\\.\\d(?:_?\\d)*)(?:e[+-]?\\d(?:_?\\d)*)?$"));
    if (!pattern.match(QString::fromStdString(text)).hasMatch())
        return std::nullopt;
    return std::strtod(withoutUnderscores(text).c_str(), nullptr);
}

// A boolean becomes 0 or 1, a real loses its fraction towards zero (2.9 gives 2 and -2.9 gives
// -2), and text goes through intFromText. Null, arrays and objects give nothing.
std::optional<Json> toInt(const Json &value)
{
    if (value.is_boolean())
        return Json(value.get<bool>() ? 1 : 0);
    if (value.is_number_integer())
        return value;
    if (value.is_number_float()) {
        const double d = value.get<double>();
        // NaN and infinity have no integer to be cut to.
        if (!std::isfinite(d))
            return std::nullopt;
        return Json(static_cast<long long>(std::trunc(d)));
    }
    if (value.is_string())
        return intFromText(value.get<std::string>());
    return std::nullopt;
}

std::optional<Json> toFloat(const Json &value)
{
    if (value.is_boolean())
        return Json(value.get<bool>() ? 1.0 : 0.0);
    // An integer is stored as a real from here on, so 3 becomes 3.0 in the result.
    if (value.is_number())
        return Json(value.get<double>());
    if (value.is_string()) {
        if (const auto d = floatFromText(value.get<std::string>()))
            return Json(*d);
    }
    return std::nullopt;
}

std::optional<Json> toBool(const Json &value)
{
    if (value.is_boolean())
        return value;
    // Of the numbers only 0 and 1 count as truth values. 2 is refused, not taken as true.
    if (value.is_number()) {
        const double d = value.get<double>();
        if (d == 0 || d == 1)
            return Json(d == 1);
        return std::nullopt;
    }
    if (value.is_string()) {
        // No blanks trimmed: pydantic only lowers the case.
        const std::string text = lower(value.get<std::string>());
        for (const char *yes : {"1", "on", "t", "true", "y", "yes"}) {
            if (text == yes)
                return Json(true);
        }
        for (const char *no : {"0", "off", "f", "false", "n", "no"}) {
            if (text == no)
                return Json(false);
        }
    }
    return std::nullopt;
}

// Python's str() of a number: True/False for truth values, the shortest repr for reals.
std::optional<Json> toText(const Json &value)
{
    if (value.is_string())
        return value;
    if (value.is_boolean())
        return Json(value.get<bool>() ? "True" : "False");
    // These have to be caught before dump(), which writes null for NaN and infinity because JSON
    // has no form for them.
    if (value.is_number_float()) {
        const double d = value.get<double>();
        if (std::isnan(d))
            return Json("nan");
        if (std::isinf(d))
            return Json(d > 0 ? "inf" : "-inf");
    }
    // Reached by integers and finite reals, which dump() writes as they read: 5 gives "5" and 0.5
    // gives "0.5".
    if (value.is_number())
        return Json(value.dump());
    return std::nullopt;
}

// Python's dict(value): objects, and sequences of two-item sequences ("" and [] give {}).
std::optional<Json> toDict(const Json &value)
{
    if (value.is_object())
        return value;
    if (value.is_string() && value.get<std::string>().empty())
        return Json::object();
    if (!value.is_array())
        return std::nullopt;
    // For example [["a", 1], "bc"] becomes {"a": 1, "b": "c"}. A key that comes twice keeps its
    // last value, and one item that is no pair refuses the whole list.
    Json out = Json::object();
    for (const Json &item : value) {
        Json key;
        Json val;
        if (item.is_array() && item.size() == 2) {
            key = item[0];
            val = item[1];
        } else if (item.is_string() && item.get<std::string>().size() == 2) {
            key = std::string(1, item.get<std::string>()[0]);
            val = std::string(1, item.get<std::string>()[1]);
        } else {
            return std::nullopt;
        }
        if (key.is_array() || key.is_object())
            return std::nullopt; // unhashable
        // JSON objects have text keys only, so any other key is stored as its JSON text: the
        // number 1 becomes "1".
        out[key.is_string() ? key.get<std::string>() : key.dump()] = val;
    }
    return out;
}

// Limits are held as doubles, but pydantic shows a whole one without a fraction. 1.0 is written as
// 1, while 0.5 stays as it is.
Json limit(double value)
{
    return value == std::trunc(value) ? Json(static_cast<long long>(value)) : Json(value);
}

std::string limitText(double value)
{
    return limit(value).dump();
}

} // namespace

PydanticFields::PydanticFields(std::vector<FieldSpec> fields)
    : m_fields(std::move(fields))
{
}

// Gives the converted value, or nothing with the error filled in; on success the error is left
// alone. The type is settled first and the limits are checked on the result, so the text "5" is
// held against them like the number 5.
std::optional<Json> PydanticFields::convert(const FieldSpec &field, const Json &value, Json &error)
{
    using Type = FieldSpec::Type;
    // Null is decided before the switch, so the conversions below do not see it. A nullable field
    // gets a result that holds null, which differs from no result at all.
    if (value.is_null()) {
        if (field.nullable)
            return Json();
        error = fail("none is not an allowed value", "type_error.none.not_allowed");
        return std::nullopt;
    }
    std::optional<Json> out;
    switch (field.type) {
    case Type::integer:
        out = toInt(value);
        if (!out)
            error = fail("value is not a valid integer", "type_error.integer");
        break;
    case Type::number:
        out = toFloat(value);
        if (!out)
            error = fail("value is not a valid float", "type_error.float");
        break;
    case Type::boolean:
        out = toBool(value);
        if (!out)
            error = fail("value could not be parsed to a boolean", "type_error.bool");
        break;
    case Type::text:
        out = toText(value);
        if (!out)
            error = fail("str type expected", "type_error.str");
        break;
    case Type::list:
    // Only the list itself is checked here. The items are converted in validate, which knows the
    // place to report for each of them.
    case Type::textList:
        if (value.is_array())
            out = value;
        else
            error = fail("value is not a valid list", "type_error.list");
        break;
    case Type::dict:
        out = toDict(value);
        if (!out)
            error = fail("value is not a valid dict", "type_error.dict");
        break;
    case Type::any:
        out = value;
        break;
    case Type::literal01:
        // Python compares by value: 0.0 and false are 0; the text "0" is not.
        if ((value.is_number() || value.is_boolean()) && (toFloat(value)->get<double>() == 0 || toFloat(value)->get<double>() == 1))
            out = Json(toFloat(value)->get<double>() == 1 ? 1 : 0);
        else
            error = Json{{"msg", "unexpected value; permitted: 0, 1"},
                         {"type", "value_error.const"},
                         {"ctx", {{"given", value}, {"permitted", {0, 1}}}}};
        break;
    }
    // Limits apply to numbers alone. Text, truth values, lists, objects and failed conversions
    // leave here.
    if (!out || !out->is_number())
        return out;
    const double number = out->get<double>();
    // Written as a negated comparison because every comparison with NaN is false: this way NaN
    // fails a limit, where number < *field.ge would let it through.
    if (field.ge && !(number >= *field.ge)) {
        error = Json{{"msg", "ensure this value is greater than or equal to " + limitText(*field.ge)},
                     {"type", "value_error.number.not_ge"},
                     {"ctx", {{"limit_value", limit(*field.ge)}}}};
        return std::nullopt;
    }
    if (field.le && !(number <= *field.le)) {
        error = Json{{"msg", "ensure this value is less than or equal to " + limitText(*field.le)},
                     {"type", "value_error.number.not_le"},
                     {"ctx", {{"limit_value", limit(*field.le)}}}};
        return std::nullopt;
    }
    // Comes after both limits, so infinity in a field with an upper limit is reported as too large
    // and not as infinite.
    if (field.finite && !std::isfinite(number)) {
        error = fail("ensure this value is a finite number", "value_error.number.not_finite_number");
        return std::nullopt;
    }
    return out;
}

// Goes through all the fields and collects every error instead of stopping at the first. The
// object is taken by value, so its contents can be moved into the result. Names in it that no
// field declares are passed over without an error.
PydanticFields::Result PydanticFields::validate(Json object, const Json &loc) const
{
    using Type = FieldSpec::Type;
    Result result;
    for (const FieldSpec &field : m_fields) {
        const auto it = object.find(field.name);
        // An absent field gets its default as it stands, without conversion or limits. A null that
        // was sent is not absent, and goes on to the checks below.
        if (it == object.end()) {
            result.values[field.name] = field.defaultValue;
            continue;
        }
        // These values already have their type and are moved over without a copy. Fields of type
        // any always take this path, null included. A textList does not, since its items still
        // need checking.
        const bool keptAsIs = field.type == Type::any || (field.type == Type::text && it->is_string())
            || (field.type == Type::list && it->is_array()) || (field.type == Type::dict && it->is_object());
        if (keptAsIs) {
            result.values[field.name] = std::move(*it);
            continue;
        }
        Json where = loc;
        where.push_back(field.name);
        Json error;
        std::optional<Json> value = convert(field, *it, error);
        if (value && field.type == FieldSpec::Type::textList && value->is_array()) {
            // Items are converted as text that may not be null and has no limits: the number 5
            // becomes "5", and a null item is an error.
            const FieldSpec item{field.name, FieldSpec::Type::text, false, Json(), {}, {}, false};
            for (size_t i = 0; i < value->size(); ++i) {
                Json itemError;
                if (auto text = convert(item, (*value)[i], itemError)) {
                    (*value)[i] = *text;
                } else {
                    // The index goes behind the field name, as in ["body", "name", 1] for the
                    // second item. The loop goes on, so each bad item gets its own entry.
                    Json itemWhere = where;
                    itemWhere.push_back(i);
                    Json entry{{"loc", itemWhere}};
                    entry.update(itemError);
                    result.errors.push_back(entry);
                }
            }
        }
        // A field that failed gets an error and no entry in result.values, not even its default.
        if (!value) {
            Json entry{{"loc", where}};
            entry.update(error);
            result.errors.push_back(entry);
            continue;
        }
        // A textList with refused items arrives here as well, with those items unconverted.
        // result.errors is what tells it from a good one.
        result.values[field.name] = std::move(*value);
    }
    return result;
}

// Gives the object to validate, or nothing. In the second case either notUtf8 is set and detail is
// left untouched, or detail holds a list with one error.
std::optional<Json> PydanticFields::parseBody(const QByteArray &body, Json &detail, bool &notUtf8)
{
    notUtf8 = false;
    Json parsed;
    // A body of blanks is treated like the literal null, so both end in "field required" below and
    // not in a parse error.
    if (body.trimmed().isEmpty()) {
        parsed = Json();
    } else {
        try {
            parsed = Json::parse(body.constBegin(), body.constEnd());
        } catch (const Json::parse_error &e) {
            // The JSON library throws the same exception type for bad UTF-8 as for bad syntax, so
            // only the message text tells them apart.
            if (std::string(e.what()).find("UTF-8") != std::string::npos) {
                notUtf8 = true;
                return std::nullopt;
            }
            // The library counts bytes from 1, Python from 0. For the body {x the fault is at byte
            // 2, which gives offset 1.
            const long long offset = e.byte > 0 ? static_cast<long long>(e.byte) - 1 : 0;
            detail = Json::array({Json{{"loc", {"body", offset}},
                                       {"msg", "Expecting value"},
                                       {"type", "value_error.jsondecode"},
                                       {"ctx", {{"msg", "Expecting value"}, {"pos", offset}}}}});
            return std::nullopt;
        }
    }
    if (parsed.is_null()) {
        detail = Json::array({Json{{"loc", {"body"}}, {"msg", "field required"}, {"type", "value_error.missing"}}});
        return std::nullopt;
    }
    // An array of pairs is accepted as a body too: [["a", 1]] is read as {"a": 1}, and [] as an
    // object without fields.
    if (auto object = toDict(parsed))
        return object;
    detail = Json::array({Json{{"loc", {"body"}}, {"msg", "value is not a valid dict"}, {"type", "type_error.dict"}}});
    return std::nullopt;
}

// Begins with a count and the model's name, then gives two lines for each error: the place, and
// the indented message with its type and context. A limit error would read "body -> steps", then
// "ensure this value is ... (type=value_error.number.not_ge; limit_value=1)".
std::string PydanticFields::errorsText(const std::string &model, const Json &errors)
{
    std::string text = std::to_string(errors.size()) + (errors.size() == 1 ? " validation error" : " validation errors")
        + " for " + model;
    for (const Json &error : errors) {
        std::string where;
        // Text parts are added without quotes, while dump() on them would include the quotes. List
        // indexes are numbers and go through dump(), giving "body -> name -> 1".
        for (const Json &part : error.value("loc", Json::array())) {
            if (!where.empty())
                where += " -> ";
            where += part.is_string() ? part.get<std::string>() : part.dump();
        }
        text += "\n" + where + "\n  " + error.value("msg", "") + " (type=" + error.value("type", "");
        // Only some errors carry a context; those made by fail() have none and close right after
        // the type.
        if (error.contains("ctx")) {
            for (const auto &[key, value] : error["ctx"].items())
                text += "; " + key + "=" + (value.is_string() ? value.get<std::string>() : value.dump());
        }
        text += ")";
    }
    return text;
}
