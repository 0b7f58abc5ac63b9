#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <optional>
#include <string>

// The picture of an engine's answer found both ways the program could read it, for the tests that
// hold the answer's scan to the JSON reader.
namespace AnswerScanReadings {

// The picture's text as the scan takes it out of `answer`, within `values` values (0: no bound).
std::optional<std::string> scanned(const QByteArray &answer, const std::string &key, bool single, qint64 values = 0);
// The same picture as the JSON reader finds it in the answer read whole as a text answer, within
// `values` values: the top-level `key`'s text, or with `single` unset the first element of its list.
std::optional<std::string> read(const QByteArray &answer, const std::string &key, bool single, qint64 values = 0);

} // namespace AnswerScanReadings
