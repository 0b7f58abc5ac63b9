#include "hostile_pictures.h"

#include <QBuffer>
#include <QImageWriter>
#include <QRandomGenerator>

#include <algorithm>

namespace {

QImage bombPicture()
{
    QImage picture(5600, 5600, QImage::Format_RGB32);
    picture.fill(Qt::white);
    for (int y = 0; y < picture.height(); y += 64)
        std::fill_n(reinterpret_cast<QRgb *>(picture.scanLine(y)), picture.width(), qRgb(30, 90, 200));
    return picture;
}

} // namespace

namespace HostilePictures {

QByteArray encoded(const QImage &picture, const char *format, int quality, bool progressive,
                   QImageIOHandler::Transformations turn)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    writer.setProgressiveScanWrite(progressive);
    writer.setTransformation(turn);
    writer.write(picture);
    return bytes;
}

QByteArray decodeBombPng()
{
    return encoded(bombPicture(), "PNG");
}

QByteArray progressiveDecodeBombJpeg()
{
    return encoded(bombPicture(), "JPEG", 80, true);
}

QByteArray nearCapPng()
{
    QImage picture(3960, 3960, QImage::Format_ARGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < picture.height(); ++y)
        random.fillRange(reinterpret_cast<quint32 *>(picture.scanLine(y)), picture.width());
    return encoded(picture, "PNG", 100);
}

} // namespace HostilePictures
