/*
 * Turns a request into JSON the task servers can work with, or into the refusal to send back.
 * readJson checks the method, then the content type, then the body; refuseFields converts the
 * fields of such an object in place. descriptorOf unpacks a descriptor from its base64 text, and
 * stripPictures shrinks it afterwards. Nothing is kept between calls: a refusal travels in the out
 * parameter or in the returned optional.
 */
#include "task_wire.h"

#include "pydantic_fields.h"
#include "sd_generation.h"
#include "task_pictures.h"

HttpDoubleServer::Answer TaskWire::json(int status, const Json &body)
{
    return HttpDoubleServer::Answer{status, "application/json", QByteArray::fromStdString(body.dump())};
}

HttpDoubleServer::Answer TaskWire::detail(int status, const std::string &text)
{
    return json(status, Json{{"detail", text}});
}

bool TaskWire::isMethod(const RecordedRequest &request, const QByteArray &method, HttpDoubleServer::Answer &refusal)
{
    if (request.method == method)
        return true;
    refusal = detail(405, "Method Not Allowed");
    return false;
}

std::optional<Json> TaskWire::readJson(const RecordedRequest &request, const QByteArray &method, HttpDoubleServer::Answer &refusal)
{
    if (!isMethod(request, method, refusal))
        return std::nullopt;
    // FastAPI reads a body as JSON only when it is declared as JSON (or not declared at all);
    // any other body meets the model as raw bytes.
    const QByteArray type = request.header("content-type").toLower();
    // A missing header passes, and the prefix test lets parameters such as "; charset=utf-8"
    // through.
    if (!type.isEmpty() && !type.startsWith("application/json")) {
        refusal = json(422, Json{{"detail", {Json{{"loc", {"body"}}, {"msg", "value is not a valid dict"}, {"type", "type_error.dict"}}}}});
        return std::nullopt;
    }
    return SdGeneration::readBody(request.body, refusal);
}

// An empty result means the fields are good. Every field is tried before answering, so on a
// refusal some fields of `object` may already be converted.
std::optional<HttpDoubleServer::Answer> TaskWire::refuseFields(Json &object, const char *where,
                                                               std::initializer_list<Field> fields)
{
    Json errors = Json::array();
    for (const Field &field : fields) {
        const auto found = object.find(field.name);
        // An optional null stays null in `object`, so callers must expect both a missing key and a
        // null. A null in a required field goes on to the conversion.
        if (found == object.end() || (field.optional && found->is_null())) {
            if (!field.optional)
                errors.push_back(Json{{"loc", {where, field.name}}, {"msg", "field required"}, {"type", "value_error.missing"}});
            continue;
        }
        const FieldSpec spec{field.name, field.kind == Kind::text ? FieldSpec::Type::text : FieldSpec::Type::integer, false,
                             Json()};
        Json error;
        if (std::optional<Json> value = PydanticFields::convert(spec, *found, error)) {
            *found = std::move(*value);
        } else {
            Json entry{{"loc", {where, field.name}}};
            entry.update(error);
            errors.push_back(entry);
        }
    }
    if (errors.empty())
        return std::nullopt;
    return json(422, Json{{"detail", errors}});
}

Json TaskWire::pairsObject(const RecordedRequest::Pairs &pairs)
{
    Json object = Json::object();
    for (const auto &[key, value] : pairs) {
        const std::string name = key.toStdString();
        // "a=1&a=2" gives {"a": "1"}; values stay text until refuseFields converts them.
        if (!object.contains(name))
            object[name] = value.toStdString();
    }
    return object;
}

std::optional<Json> TaskWire::descriptorOf(const std::string &base64)
{
    // Without the abort option Qt skips characters outside the alphabet and would decode garbage
    // instead of failing.
    const auto bytes = QByteArray::fromBase64Encoding(QByteArray::fromStdString(base64), QByteArray::AbortOnBase64DecodingErrors);
    if (!bytes || base64.empty())
        return std::nullopt;
    // With exceptions off, broken JSON gives a discarded value, which the object test below also
    // turns away.
    Json descriptor = Json::parse((*bytes).constBegin(), (*bytes).constEnd(), nullptr, false);
    if (!descriptor.is_object())
        return std::nullopt;
    return descriptor;
}

void TaskWire::stripPictures(Json &descriptor, const QString &taskType)
{
    for (const QString &slot : TaskPictures::pictureSlots(taskType)) {
        const Json::json_pointer pointer(slot.toStdString());
        // The string test passes over a null slot, such as an unused mask, and one already
        // replaced by its length.
        if (descriptor.contains(pointer) && descriptor[pointer].is_string())
            descriptor[pointer] = descriptor[pointer].get_ref<const std::string &>().size();
    }
}
