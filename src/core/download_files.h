#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

// The rules a file fetched for the user (an installer, the Photoshop plug-in) is named, placed and
// checked by.
namespace DownloadFiles {

// The name the file is saved under: the address's file name with its query cut off and its
// percent-encoding decoded. The address comes from the backend: a name that is empty, "." or
// "..", or that holds a path separator, a drive colon, ".." or a control character once decoded
// could leave the folder or hide the file, so it becomes `fallback`.
QString safeFileName(const QString &url, const QString &fallback);

// The address with "v=<ms>" appended, so that no cache on the way answers an older file; "&"
// joins it to a query the address already has.
QString versionedUrl(const QString &url, qint64 ms);

// Whether the address is https with a host: files the program runs or installs are only fetched
// with the server's identity checked.
bool isHttps(const QString &url);

// A fraction shown as a percentage with one decimal: 0.425 is "42.5%".
QString progressText(double fraction);

// The system's downloads folder; `fallbackFolder` on a system without one.
QString targetFolder(const QString &fallbackFolder);

// The MD5 of the file's bytes as 32 lower-case hexadecimal digits, read on a worker thread; none
// when the file cannot be read.
QCoro::Task<std::optional<QString>> fileMd5(QString path);

// Whether a digest equals the expected one, without regard to case. An empty expectation never
// matches.
bool md5Matches(const QString &digest, const QString &expected);

} // namespace DownloadFiles
