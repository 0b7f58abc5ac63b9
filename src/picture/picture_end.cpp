#include "picture/picture_end.h"

#include "picture/forward_reader.h"

#include <QFile>
#include <QIODevice>
#include <QtEndian>

#include <cstring>
#include <limits>

namespace {

// The number of `width` bytes (2 or 4) at `at`, which the caller knows lie within `bytes`.
quint32 bigAt(QByteArrayView bytes, qsizetype at, int width)
{
    const char *from = bytes.data() + at;
    return width == 2 ? qFromBigEndian<quint16>(from) : qFromBigEndian<quint32>(from);
}

quint32 littleAt(QByteArrayView bytes, qsizetype at, int width)
{
    const char *from = bytes.data() + at;
    return width == 2 ? qFromLittleEndian<quint16>(from) : qFromLittleEndian<quint32>(from);
}

// Chunk after chunk, by their lengths, to the end chunk, its checksum included.
bool pngEnds(ForwardReader &walk)
{
    if (!walk.skip(8))
        return false;
    for (;;) {
        const QByteArray head = walk.take(8);
        if (head.size() != 8)
            return false;
        const quint32 length = bigAt(head, 0, 4);
        if (length > 0x7FFFFFFFu || !walk.skip(qint64(length) + 4))
            return false;
        if (head.sliced(4) == "IEND")
            return true;
    }
}

// The coded data of a scan, to the marker that ends it (left for the caller to read): a 0xFF in
// the data is followed by a stuffed zero or is a restart marker, so the first other one is the
// next marker. False when the file ends first.
bool pastScanData(ForwardReader &walk)
{
    for (;;) {
        const QByteArrayView ahead = walk.ahead();
        if (ahead.isEmpty())
            return false;
        const void *found = std::memchr(ahead.data(), 0xFF, size_t(ahead.size()));
        if (!found) {
            walk.skip(ahead.size());
            continue;
        }
        walk.skip(static_cast<const char *>(found) - ahead.data());
        const QByteArrayView pair = walk.peek(2);
        if (pair.size() < 2)
            return false;
        const uchar next = uchar(pair.at(1));
        if (next != 0x00 && next != 0xFF && (next < 0xD0 || next > 0xD7))
            return true;
        // A fill byte 0xFF before a marker is walked past one at a time.
        walk.skip(next == 0xFF ? 1 : 2);
    }
}

// Marker after marker, segments by their lengths and each scan's coded data, to the end marker
// after at least one scan. Bytes between markers are passed over, as libjpeg passes them.
bool jpegEnds(ForwardReader &walk)
{
    uchar first = 0;
    uchar second = 0;
    if (!walk.byte(first) || !walk.byte(second) || first != 0xFF || second != 0xD8)
        return false;
    bool scanned = false;
    for (;;) {
        uchar marker = 0;
        do {
            if (!walk.byte(marker))
                return false;
        } while (marker != 0xFF);
        do {
            if (!walk.byte(marker))
                return false;
        } while (marker == 0xFF);
        if (marker == 0xD9)
            return scanned;
        // Markers without a segment.
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8))
            continue;
        const QByteArray length = walk.take(2);
        if (length.size() != 2 || bigAt(length, 0, 2) < 2 || !walk.skip(bigAt(length, 0, 2) - 2))
            return false;
        if (marker == 0xDA) {
            scanned = true;
            if (!pastScanData(walk))
                return false;
        }
    }
}

// The RIFF header gives the length of all that follows it.
bool webpEnds(QIODevice *device, qint64 start)
{
    const QByteArray head = device->peek(12);
    if (head.size() < 12 || !head.startsWith("RIFF") || head.sliced(8) != "WEBP")
        return false;
    return device->size() - start >= 8 + qint64(littleAt(head, 4, 4));
}

// A BMP's run-length codes (8 or 4 bits a pixel) to their end-of-picture code.
bool runLengthEnds(ForwardReader &walk, bool fourBits)
{
    for (;;) {
        const QByteArray pair = walk.take(2);
        if (pair.size() != 2)
            return false;
        const int count = uchar(pair.at(0));
        const int code = uchar(pair.at(1));
        if (count > 0 || code == 0)
            continue;
        if (code == 1)
            return true;
        // A move by two bytes, or that many pixels as they are, padded to whole words.
        qint64 bytes = code == 2 ? 2 : fourBits ? (code + 1) / 2 : code;
        bytes += bytes & 1;
        if (!walk.skip(bytes))
            return false;
    }
}

// The rows, as the information header describes them, from where the file header says they start.
bool bmpEnds(QIODevice *device, qint64 start)
{
    const QByteArray head = device->peek(34);
    if (head.size() < 26 || !head.startsWith("BM"))
        return false;
    const qint64 rowsAt = littleAt(head, 10, 4);
    const quint32 infoSize = littleAt(head, 14, 4);
    qint64 width = 0;
    qint64 height = 0;
    quint32 bits = 0;
    quint32 compression = 0;
    if (infoSize == 12) {
        width = littleAt(head, 18, 2);
        height = littleAt(head, 20, 2);
        bits = littleAt(head, 24, 2);
    } else if (infoSize >= 40 && head.size() >= 34) {
        width = qint32(littleAt(head, 18, 4));
        height = qint32(littleAt(head, 22, 4));
        height = height < 0 ? -height : height;
        bits = littleAt(head, 28, 2);
        compression = littleAt(head, 30, 4);
    }
    if (width <= 0 || height <= 0 || bits == 0 || bits > 32)
        return false;
    // Without compression, or with the colours' masks in the header (bit fields).
    if (compression == 0 || compression == 3 || compression == 6) {
        const qint64 rowBytes = (width * bits + 31) / 32 * 4;
        if (height > (std::numeric_limits<qint64>::max() - rowsAt) / rowBytes)
            return false;
        return device->size() - start >= rowsAt + rowBytes * height;
    }
    if ((compression == 1 && bits == 8) || (compression == 2 && bits == 4)) {
        ForwardReader walk(device);
        return walk.skip(rowsAt) && runLengthEnds(walk, compression == 2);
    }
    return false;
}

bool reachedFrom(QIODevice *device, qint64 start)
{
    const QByteArray head = device->peek(8);
    if (head.startsWith("\x89PNG\r\n\x1a\n")) {
        ForwardReader walk(device);
        return pngEnds(walk);
    }
    if (head.startsWith("\xFF\xD8")) {
        ForwardReader walk(device);
        return jpegEnds(walk);
    }
    if (head.startsWith("RIFF"))
        return webpEnds(device, start);
    if (head.startsWith("BM"))
        return bmpEnds(device, start);
    return false;
}

} // namespace

namespace PictureEnd {

bool reached(QIODevice *device)
{
    const qint64 start = device->pos();
    const bool ends = reachedFrom(device, start);
    device->seek(start);
    return ends;
}

bool reached(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return reached(&file);
}

} // namespace PictureEnd
