#pragma once

#include "core/json_fwd.h"

#include <QString>

#include <stdexcept>

// Thrown when a file holds text that is not a JSON object.
class JsonDecodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Operations on a text that names a file, a folder or a web address.
namespace StringExtensions {

// The folder `name` inside the application-support folder, created with its parents.
QString getNativePath(const QString &name);

// Creates the folder `path` (with its parents) when neither a folder nor a file of that name
// exists; returns `path`.
QString newDir(const QString &path);

bool exist(const QString &path);

// Writes `text` as UTF-8, replacing the file atomically and flushing it to disk. Creates the
// parent folder when missing, but only that one level. False (and an error log) on failure.
bool writeFile(const QString &path, const QString &text);

// The file's UTF-8 text; empty when the file is missing or unreadable (logged).
QString readFromFileAsString(const QString &path);

// The file's JSON object; an empty object when the file is missing or empty. Throws
// JsonDecodeError when the text is not a JSON object.
Json readFromFileAsJson(const QString &path);

// The file name of a web address: what follows the last "/" once the query is cut off.
QString getUrlFileName(const QString &url);

} // namespace StringExtensions
