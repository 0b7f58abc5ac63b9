#pragma once

#include <QImage>
#include <QString>

// Pictures for the picture helpers' tests: the committed fixtures, and pictures made in the test
// whose every pixel can be predicted from its position (8192 px pictures are not committed).
namespace PictureFixtures {

// Path of a committed fixture.
QString path(const QString &name);

// Each pixel's colour tells its position: red and green its x and y modulo 256, blue the
// 256-pixel block it lies in. Sharp, so every misplaced pixel shows; lossless formats only.
QImage positionPicture(int width, int height);
QRgb positionColour(int x, int y);

// Smooth gradients, for JPEG: a misplaced region shows as a colour far from the expected one.
QImage gradientPicture(int width, int height);

// A PNG file's bytes of one colour.
QByteArray pngOf(QSize size, QColor colour);

// The bytes of a file; empty when it cannot be read.
QByteArray readAll(const QString &path);

// Writes `picture` as `format` ("png", "jpg"); JPEG at quality 100.
void save(const QImage &picture, const QString &path, const char *format);

// The largest difference of one channel between two colours.
int channelDistance(QRgb a, QRgb b);
// The same at 16 bits a channel.
int channelDistance64(QRgba64 a, QRgba64 b);
// The largest channel difference over every pixel of two pictures of the same size; -1 when the
// sizes differ.
int largestDistance(const QImage &a, const QImage &b);
// The mean of the per-pixel largest channel difference; -1 when the sizes differ. JPEG moves
// single pixels at sharp edges a long way, but the mean of a faithful copy stays small.
double meanDistance(const QImage &a, const QImage &b);

} // namespace PictureFixtures
