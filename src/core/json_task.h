#pragma once

#include "core/json_reader.h"

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

// Outside JSON text that may be large, read without holding the window's thread: a reading of many
// megabytes takes a second or more, through which the window would answer no input.
//
// The readings run on a pool of their own, not on Qt's global pool: that one is shared with the
// pictures' decoding and the downloads' disk writes, which a few long readings would hold up, and
// the application's end waits for whatever runs there. Every reading on the pool can be
// cancelled: the window's close and the process's quit cancel all of them, so neither waits for a
// reading to its end.
namespace JsonTask {

// A text below this is read at once (in a few milliseconds at most), sparing the small answers of
// every request the trip to a worker and back.
inline constexpr qsizetype inlineBytes = 256 << 10;

// Reads `text` as JsonReader::read does, on the readers' pool when it is large. The text is let go
// there once read, and so is a value that was refused. A reading cancelled (by `limits.cancel`,
// or by stopAll while it runs or waits for a thread) ends as a refusal that gives the reason.
QCoro::Task<JsonReader::Reading> read(QByteArray text, JsonReader::Limits limits);

// Runs `work` on the readers' pool, for work that reads outside JSON in its own way (an engine's
// answer, whose picture is read apart from the rest): the limits it is given have a cancel flag
// under `limits.cancel` that stopAll cancels too. Whatever `work` holds is let go on the worker.
QCoro::Task<> run(JsonReader::Limits limits, std::function<void(const JsonReader::Limits &)> work);

// Cancels every reading on the pool, running or waiting for a thread, with `reason`. Readings
// started later run as usual. The process's quit calls it (through QCoreApplication::aboutToQuit),
// and so does a window that closes while its process goes on a little longer.
void stopAll(const QString &reason);

} // namespace JsonTask
