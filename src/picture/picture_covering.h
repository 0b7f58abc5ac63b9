#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

class QIODevice;

// A picture read at the size it is shown: shrunk, its aspect kept, until it just covers the box it
// fills, never enlarged. What the read costs besides its result depends on how the picture is
// stored. A PNG without interlacing is folded down a row at a time (PictureRegion) and a
// sequential JPEG decodes at a reduced scale: both hold little more than the result, so a small
// file of 5600 px a side costs the memory of a tile. Everything else (an interlaced PNG, a
// progressive JPEG, the other formats) is decoded whole before it is shrunk, so the caller bounds
// that whole. A picture past the program's decode limit is refused in any format: folding it down
// would still take seconds of a worker. Call it on a worker thread.
namespace PictureCovering {

// The size a picture of `own` pixels is read at to cover `box`: `own` shrunk with its aspect kept
// until one side meets the box's; `own` itself when it is no larger, or for an empty box.
QSize sizeFor(QSize own, QSize box);

// Whether the picture in `device` (from its current position, which it keeps) is decoded whole to
// be read smaller: true for all but a PNG without interlacing and a baseline or extended
// sequential JPEG, and for bytes that are none of these.
bool decodesWhole(QIODevice *device);

// The picture in `device` (random access: a file, a buffer; from its current position) at
// sizeFor(its size, box), turned as its orientation tag says. A null picture for bytes that are no
// picture or are cut short, a picture whose header gives no size or whose size passes the decode
// limit, and one decoded whole whose whole takes more than `wholeLimitBytes` in RGBA.
QImage read(QIODevice *device, QSize box, qint64 wholeLimitBytes);
QImage read(const QString &path, QSize box, qint64 wholeLimitBytes);
QImage read(const QByteArray &bytes, QSize box, qint64 wholeLimitBytes);

} // namespace PictureCovering
