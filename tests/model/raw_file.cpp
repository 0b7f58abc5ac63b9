/*
 * Reads and writes whole files as bytes; an unopenable file reads as empty, while a failed write
 * fails the test.
 */
#include "raw_file.h"

#include <QFile>

#include <gtest/gtest.h>

namespace RawFile {

QByteArray read(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size());
}

} // namespace RawFile
