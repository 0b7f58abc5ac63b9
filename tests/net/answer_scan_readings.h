#pragma once

#include "core/json_reader.h"

#include <QByteArray>
#include <QtGlobal>

#include <optional>
#include <string>

// The picture of an engine's answer found both ways the program could read it, for the tests that
// hold the answer's scan to the JSON reader.
namespace AnswerScanReadings {

// The picture's text as the scan takes it out of `answer`, within `limits`.
std::optional<std::string> scanned(const QByteArray &answer, const std::string &key, bool single,
                                   const JsonReader::Limits &limits);
// The same picture as the JSON reader finds it in the answer read whole as a text answer, within
// `limits`: the top-level `key`'s text, or with `single` unset the first element of its list.
std::optional<std::string> read(const QByteArray &answer, const std::string &key, bool single,
                                const JsonReader::Limits &limits);
// Both within `values` values (0: no bound).
std::optional<std::string> scanned(const QByteArray &answer, const std::string &key, bool single, qint64 values = 0);
std::optional<std::string> read(const QByteArray &answer, const std::string &key, bool single, qint64 values = 0);

} // namespace AnswerScanReadings
