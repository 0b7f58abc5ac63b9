#pragma once

#include "core/json.h"

#include <QList>
#include <QString>

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string_view>

// Thrown by a typed record reader when a present value has another type than the field, or when a
// list key is missing. Readers of outside data catch it and turn it into a failure value.
class JsonTypeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Typed readers for records that must not silently accept mistyped data. An absent key or a null
// value gives the field's neutral value; a value of another type throws JsonTypeError.
namespace TypedJson {

// Throws unless `map` is an object; `record` names the record in the message.
void requireObject(const Json &map, std::string_view record);

QString text(const Json &map, std::string_view key);
qint64 integer(const Json &map, std::string_view key);
bool boolean(const Json &map, std::string_view key);
// An object whose keys are texts; absent or null gives an empty object.
Json object(const Json &map, std::string_view key);
// A list key must be present and hold a list.
const Json &list(const Json &map, std::string_view key);
// The list when present; absent or null gives nothing.
std::optional<Json> optionalList(const Json &map, std::string_view key);

// Reads the elements of a list with the record's own reader: every one, or the first `limit`.
template<typename Record>
QList<Record> records(const Json &list, qsizetype limit = -1)
{
    const qsizetype size = static_cast<qsizetype>(list.size());
    const qsizetype count = limit < 0 ? size : std::min(size, limit);
    QList<Record> out;
    out.reserve(count);
    for (auto item = list.begin(); out.size() < count; ++item)
        out.append(Record::fromJson(*item));
    return out;
}

template<typename Record>
Json toJsonList(const QList<Record> &items)
{
    Json out = Json::array();
    for (const Record &item : items)
        out.push_back(item.toJson());
    return out;
}

// Runs a throwing reader and hands back its failure as a value.
template<typename Record, typename Reader>
std::optional<Record> tryRead(Reader &&read, QString *error = nullptr)
{
    try {
        return read();
    } catch (const std::exception &e) {
        if (error)
            *error = QString::fromUtf8(e.what());
        return std::nullopt;
    }
}

} // namespace TypedJson
