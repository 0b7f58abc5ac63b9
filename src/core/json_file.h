#pragma once

#include "core/json.h"

#include <QByteArray>
#include <QString>

#include <functional>

// The one way the program writes and reads its JSON files: compact UTF-8, written to a temporary
// file and renamed over the old one (a crash leaves either the old or the new file, never a torn
// one), user-only permissions, and a lock file beside the file (StoreLock) for read-modify-write
// between the windows' processes.
namespace JsonFile {

enum class ReadStatus { Missing, Empty, Ok, Damaged };

struct ReadResult {
    ReadStatus status = ReadStatus::Missing;
    Json value;             // the decoded JSON when Ok
    QString error;          // why it was Damaged
    bool tooLarge = false;  // Damaged for its size: longer than the reader takes, or of values past its limits
};

// Far above any file the program writes; a store that knows its own size asks for less.
inline constexpr qint64 defaultMaxBytes = 64 * 1024 * 1024;

// Writes bytes atomically and flushes them to disk. The parent folder must exist.
bool writeAtomic(const QString &path, const QByteArray &bytes, QString *error = nullptr);

// Reads and decodes the file through JsonReader, within the limits of a text from outside (a
// store another window or the user may have damaged). A file longer than `maxBytes` is Damaged and
// tooLarge, and is not read; one whose values would take more than the limits is Damaged and
// tooLarge too.
ReadResult read(const QString &path, qint64 maxBytes = defaultMaxBytes);

// Renames a damaged file to "<name>.bad-<ms>" so that the next save cannot destroy what the user
// had; returns the new name, or an empty text when the rename failed.
QString moveAside(const QString &path);

// Under the lock: reads the current object (a damaged file is moved aside and read as {}), lets
// `change` edit it, and writes it back. False when the lock could not be had or the write failed;
// both are logged.
bool update(const QString &path, const std::function<void(Json &object)> &change);

} // namespace JsonFile
