/*
 * Gets a picture's text out of an answer by two separate routes, the in-place scan and a full
 * parse, and gives both results the same form so that tests can compare them directly. No picture
 * is nullopt on either route, whatever the cause.
 */
#include "answer_scan_readings.h"

#include "core/json.h"
#include "core/json_reader.h"
#include "net/answer_scan.h"
#include "net/answer_text.h"

namespace AnswerScanReadings {

std::optional<std::string> scanned(const QByteArray &answer, const std::string &key, bool single,
                                   const JsonReader::Limits &limits)
{
    // Handed over as the engine hands over its answer, held by the scan alone.
    const auto picture = AnswerScan::textOf(QByteArray(answer.constData(), answer.size()), key, single, limits);
    if (!picture)
        return std::nullopt;
    // Copied out here because text() is a view and picture ends with this function.
    return picture->text().toByteArray().toStdString();
}

std::optional<std::string> read(const QByteArray &answer, const std::string &key, bool single,
                                const JsonReader::Limits &limits)
{
    // An answer the reader refuses yields a value that is no object, so it ends as nullopt below.
    const Json whole = JsonReader::read(AnswerText::repaired(answer), limits).value;
    if (!whole.is_object() || !whole.contains(key))
        return std::nullopt;
    const Json *value = &whole[key];
    // For [7,"b"] the 7 is taken and then refused as no string; later elements are not tried.
    if (!single)
        value = value->is_array() && !value->empty() ? &(*value)[0] : nullptr;
    if (!value || !value->is_string())
        return std::nullopt;
    return value->get<std::string>();
}


std::optional<std::string> scanned(const QByteArray &answer, const std::string &key, bool single, qint64 values)
{
    // The 0 leaves memory unbounded.
    return scanned(answer, key, single, {JsonReader::maxDepth, 0, values});
}

std::optional<std::string> read(const QByteArray &answer, const std::string &key, bool single, qint64 values)
{
    return read(answer, key, single, {JsonReader::maxDepth, 0, values});
}

} // namespace AnswerScanReadings
