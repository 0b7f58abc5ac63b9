#pragma once

#include "core/json_fwd.h"

#include <QString>

#include <optional>
#include <type_traits>

// The text form of a JSON body: a JSON text as its content, anything else as its JSON text.
QString netXJsonText(const Json &data);

// The transport result: the answer's body and its HTTP status, or after a failure no data and
// the failure's code (408 time-out, 500 bad answer, -999 cancelled, or the failure's own code).
template<typename T>
struct NetXResponse {
    std::optional<T> data;
    std::optional<int> code;

    // The JSON text of a map, else the text form of the data.
    QString toString() const
    {
        if (!data)
            return QStringLiteral("null");
        if constexpr (std::is_same_v<T, Json>)
            return netXJsonText(*data);
        else
            return *data;
    }
};
