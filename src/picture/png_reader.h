#pragma once

#include <QImage>
#include <QRect>
#include <QSize>

class QIODevice;

// Reads a PNG with libpng, for every PNG the program takes from outside (Qt's reader inflates
// every text chunk, up to 8 MB each, before it gives even the size). Text chunks, colour profiles
// and the other chunks no pixel depends on are skipped unread; what any kept chunk may take is
// bounded. A picture without interlacing is read a row at a time, each row folded into the result
// (memory: the result and one row); an interlaced one is decoded whole (its passes fill each row
// more than once), which the caller bounds. Call it on a worker thread.
namespace PngReader {

// The pixels `region` (inside the picture) of the PNG at the device's position, shrunk to `size`
// (no larger than the region) by averaging the pixels each result pixel covers. As Qt's reader
// gives them: without alpha when every pixel of the result is opaque, else with straight alpha.
// A null picture for bytes that are no PNG, a region outside the picture, or a file cut short
// before the region's last row.
QImage read(QIODevice *device, QRect region, QSize size);

} // namespace PngReader
