#pragma once

#include <QByteArray>
#include <QString>

// Byte-level access to store files, so tests see exactly what the program wrote.
namespace RawFile {

QByteArray read(const QString &path);
void write(const QString &path, const QByteArray &bytes);

} // namespace RawFile
