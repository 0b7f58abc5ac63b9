/*
 * Paints repeatable noisy gradients and keeps them as PNG files in one temporary folder, where an
 * existing path is reused instead of painted again.
 */
#include "bench_pictures.h"

#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>

namespace BenchPictures {

const QTemporaryDir &folder()
{
    static const QTemporaryDir dir;
    return dir;
}

QString noisyPng(int side, const QString &name)
{
    const QString path = folder().filePath(QStringLiteral("%1_%2.png").arg(name).arg(side));
    if (QFile::exists(path))
        return path;
    QImage picture(side, side, QImage::Format_RGB32);
    // Only the name's length enters the seed, so "a" and "b" of one side get identical pixels.
    quint32 seed = 99u + quint32(name.size());
    for (int y = 0; y < side; ++y) {
        auto *line = reinterpret_cast<QRgb *>(picture.scanLine(y));
        for (int x = 0; x < side; ++x) {
            seed = seed * 1664525u + 1013904223u;
            // The top four bits, 0 to 15, become noise from -8 to 7.
            const int noise = int(seed >> 28) - 8;
            line[x] = qRgb(qBound(0, x * 255 / side + noise, 255), qBound(0, y * 255 / side + noise, 255), 120);
        }
    }
    QImageWriter writer(path, "png");
    writer.setQuality(90);
    writer.write(picture);
    return path;
}

} // namespace BenchPictures
