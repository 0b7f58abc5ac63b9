/*
 * Makes, writes, reads and compares the pictures the engine tests work with. The generated
 * pictures depend only on size and position, so a test can compute the pixel it expects instead of
 * storing a reference. Both whole-picture comparisons go through one template, which checks the
 * sizes, brings both sides to one pixel format and hands each pixel's distance to a lambda that
 * keeps either the maximum or the sum.
 */
#include "picture_fixtures.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace PictureFixtures {

QString path(const QString &name)
{
    return QStringLiteral(PIXVANE_ENGINE_FIXTURES "/") + name;
}

QRgb positionColour(int x, int y)
{
    // The blue term tells apart pixels whose red and green repeat: (44, 10) gives 44, 10, 0, while
    // (300, 10) gives 44, 10, 7.
    return qRgb(x & 0xFF, y & 0xFF, ((x >> 8) * 7 + (y >> 8) * 13) & 0xFF);
}

QImage positionPicture(int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(picture.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = positionColour(x, y);
    }
    return picture;
}

QImage gradientPicture(int width, int height)
{
    // RGB32 stores one 32-bit QRgb per pixel, which is what lets the scan lines be written through
    // a QRgb pointer.
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(picture.scanLine(y));
        // The ramp starts at 0 and stays below 255 because x ends at width - 1: a width of 256
        // runs from 0 to 254.
        for (int x = 0; x < width; ++x)
            line[x] = qRgb(x * 255 / width, y * 255 / height, 128);
    }
    return picture;
}

QByteArray pngOf(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void save(const QImage &picture, const QString &path, const char *format)
{
    QImageWriter writer(path, format);
    // Holds for every format but "png", which gets its own value before anything is written.
    writer.setQuality(100);
    // Level 1 for PNG: the 8192 px pictures are written in every run.
    if (qstrcmp(format, "png") == 0)
        writer.setQuality(80);
    // Throwing stops the test at its setup, before it can compare against a picture that is not
    // there.
    if (!writer.write(picture))
        throw std::runtime_error("fixture not written: " + writer.errorString().toStdString());
}

int channelDistance(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b)),
                     std::abs(qAlpha(a) - qAlpha(b))});
}

int channelDistance64(QRgba64 a, QRgba64 b)
{
    // The 16-bit channels are promoted to int before the subtraction, so a negative difference
    // does not wrap around.
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue()),
                     std::abs(a.alpha() - b.alpha())});
}

namespace {

// Calls `each` with the channel distance of every pair of pixels; false when the sizes differ.
template<typename Each>
bool forEachDistance(const QImage &a, const QImage &b, Each each)
{
    if (a.size() != b.size())
        return false;
    // One common format lets both be read as QRgb whatever they were stored as; pictures with more
    // than 8 bits a channel are compared at 8 bits.
    const QImage left = a.convertToFormat(QImage::Format_ARGB32);
    const QImage right = b.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < left.height(); ++y) {
        const auto *l = reinterpret_cast<const QRgb *>(left.constScanLine(y));
        const auto *r = reinterpret_cast<const QRgb *>(right.constScanLine(y));
        for (int x = 0; x < left.width(); ++x)
            each(channelDistance(l[x], r[x]));
    }
    return true;
}

} // namespace

int largestDistance(const QImage &a, const QImage &b)
{
    int largest = 0;
    // Two empty pictures have equal sizes and no pixels, so they give 0, not -1.
    return forEachDistance(a, b, [&](int d) { largest = std::max(largest, d); }) ? largest : -1;
}

double meanDistance(const QImage &a, const QImage &b)
{
    double sum = 0;
    if (!forEachDistance(a, b, [&](int d) { sum += d; }))
        return -1;
    // Two null pictures pass the size check with no pixels; the guard avoids dividing 0 by 0. The
    // product is taken in double so that large pictures cannot overflow an int.
    return a.isNull() ? 0 : sum / (double(a.width()) * a.height());
}

} // namespace PictureFixtures
