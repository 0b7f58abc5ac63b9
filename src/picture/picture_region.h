#pragma once

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

class QIODevice;

// Reads a part of a picture file, shrunk to the size it is needed at, without holding the whole
// picture: a PNG is decoded a row at a time and each row folded into the result (memory: the
// result and one row), a JPEG decodes only the part at a reduced scale; other formats are decoded
// whole by Qt and then cut and shrunk. Call it on a worker thread: a picture reaches 8192 px a side.
namespace PictureRegion {

// The picture's size from its header; invalid when the file is not a picture.
QSize sizeOf(const QString &path);

// The pixels `region` of the picture (clamped to it), shrunk to `size` by averaging the pixels
// each result pixel covers; an empty `size`, or one larger than the region, keeps the region's own
// size. A null picture when the file is not a readable picture, the region lies outside it, or the
// result would exceed the program's decode limit.
QImage read(const QString &path, QRect region, QSize size = QSize());
// The same from a random-access device (a file, a buffer), read from its current position.
QImage read(QIODevice *device, QRect region, QSize size = QSize());

} // namespace PictureRegion
