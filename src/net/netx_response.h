#pragma once

#include "core/json.h"

#include <QString>

#include <optional>
#include <type_traits>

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
            return data->is_string() ? QString::fromStdString(data->template get<std::string>())
                                     : QString::fromStdString(data->dump());
        else
            return *data;
    }
};
