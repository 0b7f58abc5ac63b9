#pragma once

#include "core/json.h"
#include "http_double_server.h"

#include <QString>

#include <initializer_list>
#include <optional>
#include <string>

// What the two task servers (FastAPI services in front of a Stable Diffusion back end) share on
// the wire: pydantic's refusals of request fields, and the descriptor that travels as base64 of
// its JSON text.
class TaskWire {
public:
    static HttpDoubleServer::Answer json(int status, const Json &body);
    // {"detail": text}, FastAPI's form of an HTTPException.
    static HttpDoubleServer::Answer detail(int status, const std::string &text);

    // The JSON object of a request of `method`, or none with `refusal` set as FastAPI refuses a
    // request of another method or a body that is not an object.
    static std::optional<Json> readJson(const RecordedRequest &request, const QByteArray &method,
                                        HttpDoubleServer::Answer &refusal);
    // Whether the request has `method`; `refusal` is set when it does not.
    static bool isMethod(const RecordedRequest &request, const QByteArray &method, HttpDoubleServer::Answer &refusal);

    // Converts the named fields of `object` in place as a pydantic model declares them (text or
    // integer), or answers the 422 detail list for every missing or unreadable one; `where` is
    // "body" or "query". `optional` fields may be missing or null.
    enum class Kind { text, integer };
    struct Field {
        const char *name;
        Kind kind;
        bool optional = false;
    };
    static std::optional<HttpDoubleServer::Answer> refuseFields(Json &object, const char *where,
                                                                std::initializer_list<Field> fields);
    // The pairs of a query or form as the object a pydantic model reads (the first of a repeated
    // key wins, as FastAPI reads a scalar parameter).
    static Json pairsObject(const RecordedRequest::Pairs &pairs);

    // The descriptor inside base64 text of its JSON, or none when it is not base64 of an object.
    static std::optional<Json> descriptorOf(const std::string &base64);
    // Replaces every picture of `descriptor` by its length, so that a kept task holds no picture.
    static void stripPictures(Json &descriptor, const QString &taskType);
};
