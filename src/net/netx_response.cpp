/*
 * Gives a JSON string without quotes or escapes, other values as compact JSON.
 */
#include "net/netx_response.h"

#include "core/json.h"

QString netXJsonText(const Json &data)
{
    return data.is_string() ? QString::fromStdString(data.get<std::string>()) : QString::fromStdString(data.dump());
}
