#pragma once

#include "core/json.h"

#include <QByteArray>

#include <optional>
#include <string>
#include <vector>

// One field of a request model as the web service declares it.
struct FieldSpec {
    enum class Type { integer, number, boolean, text, list, textList, dict, any, literal01 };
    std::string name;
    Type type = Type::any;
    bool nullable = true;
    Json defaultValue;
    std::optional<double> ge = std::nullopt;
    std::optional<double> le = std::nullopt;
    bool finite = false; // refuses nan and inf
};

// The web service's request models convert values the way pydantic v1 does: lenient conversion
// of numbers, text and truth values, every refusal reported with its location, message and type,
// in field order; unknown keys are ignored.
class PydanticFields {
public:
    explicit PydanticFields(std::vector<FieldSpec> fields);

    struct Result {
        Json values = Json::object(); // every field in declaration order, defaults filled
        Json errors = Json::array();  // the "detail" entries
        bool ok() const { return errors.empty(); }
    };
    // `loc` is the location prefix of every error (["body"] for a request body). Values kept as
    // they are move out of `object` (pictures in requests are big).
    Result validate(Json object, const Json &loc) const;

    // Converts one value to a field's type; nullopt with `error` filled ("msg", "type", maybe "ctx")
    // when pydantic refuses it.
    static std::optional<Json> convert(const FieldSpec &field, const Json &value, Json &error);

    // Reads a request body as FastAPI does before the model sees it: JSON, then Python's dict().
    // Answers the object, or nullopt with `detail` holding the refusal; `notUtf8` tells the
    // body apart that the service answers 400 instead of 422.
    static std::optional<Json> parseBody(const QByteArray &body, Json &detail, bool &notUtf8);

    // The text of a pydantic ValidationError: "1 validation error for Model\nfield\n  msg (type=t)".
    static std::string errorsText(const std::string &model, const Json &errors);

private:
    std::vector<FieldSpec> m_fields;
};
