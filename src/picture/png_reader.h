#pragma once

#include "picture/picture_read.h"

#include <QImage>
#include <QRect>
#include <QSize>

class QIODevice;

// Reads a PNG with libpng, for every PNG the program takes from outside (Qt's reader inflates
// every text chunk, up to 8 MB each, before it gives even the size). Text chunks and the other
// chunks no pixel depends on are skipped unread; what any kept chunk may take is bounded. The read
// ends with the last row it needs: what the compressed pixels go on with after the last row (a
// hostile file's gigabytes of zeros) is never inflated. At the picture's own size the rows are
// decoded straight into the result. Shrunk, a picture without interlacing is folded into the
// result a row at a time (memory: the result and one row); an interlaced one, whose passes fill
// each row more than once, is decoded at the region's own size first, which the caller bounds.
// Call it on a worker thread.
namespace PngReader {

// The pixels `region` (inside the picture) of the PNG at the device's position, shrunk to `size`
// (no larger than the region) by averaging the pixels each result pixel covers. As Qt's reader
// gives them at 8 bits a channel: without alpha when every pixel of the result is opaque, else
// with straight alpha; a palette picture at its own size keeps its palette (Indexed8, a byte a
// pixel). A null picture for bytes that are no PNG, a region outside the picture, or a file cut
// short before the region's last row. Whole where libpng decoded every row of the picture: a
// region that reaches the last row (and, interlaced, the last pass), all of whose rows are in the
// file; what follows the last row (the pixels' checksum, the end chunk) is never read.
PictureRead read(QIODevice *device, QRect region, QSize size);

// The pixels `region` at their own size as the PNG stores them, for a picture written back into
// the user's document: with the PNG's colour profile (iCCP, or sRGB) as its colour space, and at
// 16 bits a channel (RGBA64, or RGBX64 when opaque) where the PNG has them and the result at that
// depth takes no more than `deepLimitBytes`; else as read() gives them.
QImage stored(QIODevice *device, QRect region, qint64 deepLimitBytes);

} // namespace PngReader
