#pragma once

#include "core/json_reader.h"

#include <QByteArray>

#include <qcoro/qcorotask.h>

// Outside JSON text that may be large, read without holding the window's thread: a reading of many
// megabytes takes a second or more, through which the window would answer no input.
namespace JsonTask {

// A text below this is read at once (in a few milliseconds at most), sparing the small answers of
// every request the trip to a worker and back.
inline constexpr qsizetype inlineBytes = 256 << 10;

// Reads `text` as JsonReader::read does, on a worker thread when it is large. The text is let go
// there once read, and so is a value that was refused.
QCoro::Task<JsonReader::Reading> read(QByteArray text, JsonReader::Limits limits);

} // namespace JsonTask
