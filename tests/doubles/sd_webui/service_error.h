#pragma once

#include "core/json.h"

#include <string>

// An error the web service raises inside its handlers: answered with the exception's status and
// the body {"error": class, "detail": detail, "body": "", "errors": str(exception)}.
struct ServiceError {
    int status = 500;
    std::string error;  // the exception's class, "HTTPException" for refusals made on purpose
    std::string detail; // HTTPException's detail, "" for other exceptions
    std::string errors; // str(exception), "" for HTTPException

    static ServiceError http(int status, const std::string &detail) { return {status, "HTTPException", detail, ""}; }
    static ServiceError raised(const std::string &error, const std::string &text) { return {500, error, "", text}; }
    Json body() const;
};
