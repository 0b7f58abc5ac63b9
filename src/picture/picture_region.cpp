#include "picture/picture_region.h"

#include "picture/end_watch_device.h"
#include "picture/jpeg_reader.h"
#include "picture/picture_header.h"
#include "picture/picture_limits.h"
#include "picture/picture_read_room.h"
#include "picture/png_reader.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

#include <algorithm>
#include <climits>

namespace {

// A region every picture lies in: clamped to the picture, it is the whole.
const QRect everything(0, 0, INT_MAX, INT_MAX);

// The formats without a reader of our own: Qt's reader of the format the header named, and no
// other, cuts and shrinks. It reads the picture from the device's position as if the device began
// there: Qt's WebP reader reads nothing from a device at another position. Whole as its reader
// tells it: Qt's WebP reader refuses a file shorter than its RIFF header says (libwebp is handed
// the file whole, never in part); its GIF and icon readers tell nothing. Qt's BMP reader says
// nothing of a file cut short and leaves the rows it lacks as the memory it allocated held them:
// a BMP whose reader asked for a byte past the end is refused, as a PNG cut above the region's
// last row is, and one it read to the end is whole.
PictureRead readWithQt(QIODevice *device, const PictureHeader &header, QRect region, QSize size)
{
    EndWatchDevice picture(device);
    QImageReader reader(&picture, header.qtFormat());
    reader.setAutoDetectImageFormat(false);
    if (region != QRect(QPoint(), header.size))
        reader.setClipRect(region);
    if (size != region.size())
        reader.setScaledSize(size);
    QImage read = reader.read();
    using Format = PictureHeader::Format;
    if (read.isNull() || (header.format == Format::bmp && picture.ranOut()))
        return {};
    if (read.size() != size)
        read = read.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return {std::move(read), header.format == Format::webp || header.format == Format::bmp};
}

// What a read of the picture `header` describes may hold at most. A picture past the decode limit
// is refused even where it would be read a band at a time: folding it down would still take a
// worker seconds.
qint64 boundOf(const PictureHeader &header, qint64 wholeLimitBytes)
{
    const qint64 limit = PictureLimits::decodeLimitBytes();
    return header.bandwise ? limit : std::min(limit, wholeLimitBytes);
}

// What a read holds while it is under way, besides what its caller holds: its result; for a JPEG,
// the part decoded before it is shrunk, at the least scale of eighths that covers the size (an
// eighth of the part's sides more than the shrink asks, at most), and the coefficients of a
// picture of many scans; for the other formats decoded whole, the whole picture when it is cut or
// shrunk.
qint64 heldBy(const PictureHeader &header, QRect region, QSize size, int pixelBytes)
{
    const auto rgba = [](QSize s) { return qint64(s.width()) * s.height() * 4; };
    qint64 held = rgba(size) / 4 * pixelBytes;
    if (header.format == PictureHeader::Format::jpeg) {
        if (size != region.size()) {
            const double shrink = std::min(double(region.width()) / size.width(), double(region.height()) / size.height());
            const double side = std::min(1.0, 1 / shrink + 1.0 / 8);
            held += qint64(double(rgba(region.size())) * side * side);
        }
        return held + header.coefficientBytes;
    }
    if (!header.bandwise && (region.size() != header.size || size != region.size()))
        held += header.wholeBytes();
    return held;
}

// The read of every form below; `stored` for the picture as it is stored, at `depth`.
PictureRead readFrom(QIODevice *device, QRect region, QSize size, qint64 wholeLimitBytes, bool stored,
                     PictureRegion::Depth depth = PictureRegion::Depth::asStored);

QImage readFile(const QString &path, QRect region, QSize size, qint64 wholeLimitBytes, bool stored,
                PictureRegion::Depth depth = PictureRegion::Depth::asStored)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return readFrom(&file, region, size, wholeLimitBytes, stored, depth).picture;
}

QImage readBytes(const QByteArray &bytes, QRect region, QSize size, qint64 wholeLimitBytes, bool stored)
{
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    return readFrom(&buffer, region, size, wholeLimitBytes, stored).picture;
}

} // namespace

namespace PictureRegion {

QSize sizeOf(const QString &path)
{
    return PictureHeader::of(path).size;
}

bool readable(const QString &path, qint64 wholeLimitBytes)
{
    const PictureHeader header = PictureHeader::of(path);
    return header.isValid() && header.wholeBytes() <= boundOf(header, wholeLimitBytes);
}

QImage read(const QString &path, QRect region, QSize size, qint64 wholeLimitBytes)
{
    return readFile(path, region, size, wholeLimitBytes, false);
}

QImage read(const QByteArray &bytes, QRect region, QSize size, qint64 wholeLimitBytes)
{
    return readBytes(bytes, region, size, wholeLimitBytes, false);
}

QImage whole(const QString &path, qint64 wholeLimitBytes)
{
    return read(path, everything, QSize(), wholeLimitBytes);
}

QImage whole(const QByteArray &bytes, qint64 wholeLimitBytes)
{
    return read(bytes, everything, QSize(), wholeLimitBytes);
}

QImage stored(const QString &path, QRect region, qint64 wholeLimitBytes, Depth depth)
{
    return readFile(path, region, QSize(), wholeLimitBytes, true, depth);
}

QImage stored(const QByteArray &bytes, qint64 wholeLimitBytes)
{
    return readBytes(bytes, everything, QSize(), wholeLimitBytes, true);
}

QImage read(QIODevice *device, QRect region, QSize size, qint64 wholeLimitBytes)
{
    return readFrom(device, region, size, wholeLimitBytes, false).picture;
}

PictureRead readTellingWhole(QIODevice *device, QRect region, QSize size, qint64 wholeLimitBytes)
{
    return readFrom(device, region, size, wholeLimitBytes, false);
}

} // namespace PictureRegion

namespace {

PictureRead readFrom(QIODevice *device, QRect region, QSize size, qint64 wholeLimitBytes, bool stored,
                     PictureRegion::Depth depth)
{
    const qint64 start = device->pos();
    const PictureHeader header = PictureHeader::of(device);
    const qint64 bound = boundOf(header, wholeLimitBytes);
    if (!header.isValid() || header.wholeBytes() > bound)
        return {};
    region = region.intersected(QRect(QPoint(), header.size));
    if (region.isEmpty())
        return {};
    if (stored || size.isEmpty() || size.width() > region.width() || size.height() > region.height())
        size = region.size();
    const bool deep = stored && depth == PictureRegion::Depth::asStored && header.sixteenBits;
    const PictureReadRoom::Claim room = PictureReadRoom::shared().claim(heldBy(header, region, size, deep ? 8 : 4));
    if (!room.granted())
        return {};
    if (header.pngAt >= 0) {
        if (!device->seek(start + header.pngAt))
            return {};
        if (!stored)
            return PngReader::read(device, region, size);
        return {PngReader::stored(device, region, depth == PictureRegion::Depth::eightBits ? 0 : bound)};
    }
    if (header.format == PictureHeader::Format::jpeg) {
        // What libjpeg holds of a picture of many scans: its coefficients, up to twice its RGBA
        // (CMYK, or colours at full resolution, take 6 to 8 bytes a pixel).
        if (stored)
            return {JpegReader::stored(device, region, 2 * bound)};
        return JpegReader::read(device, region, size, 2 * bound);
    }
    return readWithQt(device, header, region, size);
}

} // namespace
