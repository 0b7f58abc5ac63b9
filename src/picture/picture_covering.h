#pragma once

#include "picture/picture_read.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

class QIODevice;

// A picture read at the size it is shown: shrunk, its aspect kept, until it just covers the box it
// fills (and further where that would take more than a few boxes), never enlarged, and turned as
// its orientation tag says. It is read through the program's
// one way in for pictures (PictureRegion), which says what the read costs besides its result: a
// PNG without interlacing (also inside an icon) or a JPEG of one scan holds little more than the
// result, so a small file of 8000 px a side costs the memory of a tile; every other picture is
// decoded whole before it is shrunk, so the caller bounds that whole. Call it on a worker thread.
namespace PictureCovering {

// What a picture read to cover a box may hold, in the box's pixels. A picture covers its box with
// a length past the box's the more it is longer than the box, the way the box lies: up to four
// times longer (a 16:9 picture in a 9:16 box among them) it is read as it covers the box.
inline constexpr int boxesAtMost = 4;

// The size a picture of `own` pixels is read at to cover `box`: `own` shrunk with its aspect kept
// until one side meets the box's; `own` itself when it is no larger, or for an empty box. Either
// is shrunk further, its aspect kept as far as whole pixels allow, to the pixels of boxesAtMost
// boxes: a picture of a million pixels by 64 would otherwise keep its whole length (256 MB) for a
// tile of 110 px. A view that covers its box with it shows the middle of it enlarged; one that
// shows it whole still has more pixels than it draws.
QSize sizeFor(QSize own, QSize box);

// The picture in `device` (random access: a file, a buffer; from its current position) at
// sizeFor(its size as it shows, box). A null picture for bytes that are no picture the program
// reads or are cut short, a picture past the decode limit, and one decoded whole whose whole takes
// more than `wholeLimitBytes` in RGBA.
QImage read(QIODevice *device, QSize box, qint64 wholeLimitBytes);
QImage read(const QString &path, QSize box, qint64 wholeLimitBytes);
QImage read(const QByteArray &bytes, QSize box, qint64 wholeLimitBytes);

// The same, and whether the file held the whole picture by its reader's account (PictureRead):
// what a picture sent on as it is must show, learnt at the box's size.
PictureRead readTellingWhole(QIODevice *device, QSize box, qint64 wholeLimitBytes);

} // namespace PictureCovering
