#include "picture/picture_header.h"

#include "picture/forward_reader.h"
#include "picture/jpeg_reader.h"

#include <QFile>
#include <QIODevice>

namespace {

const QByteArray pngSignature("\x89PNG\r\n\x1a\n", 8);

quint32 big(const QByteArray &bytes, qsizetype at, int width)
{
    quint32 value = 0;
    for (int i = 0; i < width; ++i)
        value = (value << 8) | uchar(bytes.at(at + i));
    return value;
}

quint32 little(const QByteArray &bytes, qsizetype at, int width)
{
    quint32 value = 0;
    for (int i = width - 1; i >= 0; --i)
        value = (value << 8) | uchar(bytes.at(at + i));
    return value;
}

// A PNG's size and interlacing, from its header chunk, which comes first.
PictureHeader pngHeader(const QByteArray &head)
{
    PictureHeader header;
    if (head.size() < 29 || !head.startsWith(pngSignature) || big(head, 8, 4) != 13 || head.mid(12, 4) != "IHDR")
        return header;
    // Sizes past 2^31 - 1 are no PNG.
    const quint32 width = big(head, 16, 4);
    const quint32 height = big(head, 20, 4);
    if (width == 0 || height == 0 || width > 0x7FFFFFFFu || height > 0x7FFFFFFFu)
        return header;
    header.format = PictureHeader::Format::png;
    header.size = QSize(int(width), int(height));
    header.bandwise = head.at(28) == 0;
    header.sixteenBits = head.at(24) == 16;
    header.pngAt = 0;
    return header;
}

// A JPEG's size as libjpeg reads it up to the first scan, which Qt's reader also reads before it
// gives even the size; a picture of one scan decodes at a reduced scale a band of rows at a time.
PictureHeader jpegHeader(QIODevice *device)
{
    const JpegReader::Header jpeg = JpegReader::header(device);
    PictureHeader header;
    if (jpeg.size.isEmpty())
        return header;
    header.format = PictureHeader::Format::jpeg;
    header.size = jpeg.size;
    header.bandwise = jpeg.oneScan;
    header.orientation = jpeg.orientation;
    header.coefficientBytes = jpeg.coefficientBytes;
    return header;
}

// A WebP's size from its first chunk: the canvas of an extended file (which an animation's frames
// may not pass), or the size of its single lossy or lossless picture.
PictureHeader webpHeader(const QByteArray &head)
{
    PictureHeader header;
    if (head.size() < 25 || !head.startsWith("RIFF") || head.mid(8, 4) != "WEBP")
        return header;
    const QByteArray chunk = head.mid(12, 4);
    QSize size;
    if (chunk == "VP8L") {
        // The smallest lossless picture is smaller than the others' headers.
        if (uchar(head.at(20)) != 0x2F)
            return header;
        const quint32 bits = little(head, 21, 4);
        size = QSize(int(bits & 0x3FFF) + 1, int((bits >> 14) & 0x3FFF) + 1);
    } else if (head.size() < 30) {
        return header;
    } else if (chunk == "VP8X") {
        size = QSize(int(little(head, 24, 3)) + 1, int(little(head, 27, 3)) + 1);
    } else if (chunk == "VP8 ") {
        // A key frame's tag, then its start code.
        if ((uchar(head.at(20)) & 1) != 0 || head.mid(23, 3) != QByteArray("\x9D\x01\x2A", 3))
            return header;
        size = QSize(int(little(head, 26, 2) & 0x3FFF), int(little(head, 28, 2) & 0x3FFF));
    } else {
        return header;
    }
    header.format = PictureHeader::Format::webp;
    header.size = size;
    return header;
}

// A GIF is drawn on its logical screen, which Qt's reader allocates whole for the first frame; a
// screen of no size takes the first frame's extent. Walks the blocks before that frame.
PictureHeader gifHeader(QIODevice *device)
{
    PictureHeader header;
    ForwardReader walk(device);
    const QByteArray screen = walk.take(13);
    if (screen.size() != 13 || !(screen.startsWith("GIF87a") || screen.startsWith("GIF89a")))
        return header;
    const uchar flags = uchar(screen.at(10));
    if ((flags & 0x80) && !walk.skip(3 * (2 << (flags & 7))))
        return header;
    uchar introducer = 0;
    while (walk.byte(introducer)) {
        if (introducer == 0x2C) {
            const QByteArray frame = walk.take(9);
            if (frame.size() != 9)
                return header;
            const int width = int(little(screen, 6, 2));
            const int height = int(little(screen, 8, 2));
            const QSize size(width > 0 ? width : int(little(frame, 0, 2) + little(frame, 4, 2)),
                             height > 0 ? height : int(little(frame, 2, 2) + little(frame, 6, 2)));
            if (size.isEmpty())
                return header;
            header.format = PictureHeader::Format::gif;
            header.size = size;
            return header;
        }
        // An extension: its label, then blocks of data up to one of no length.
        uchar label = 0;
        if (introducer != 0x21 || !walk.byte(label))
            return header;
        uchar length = 0;
        do {
            if (!walk.byte(length) || !walk.skip(length))
                return header;
        } while (length != 0);
    }
    return header;
}

// A BMP's size from its information header: the old core one of 16 bit sides, or a later one of
// 32 bit sides whose height is negative for rows stored from the top.
PictureHeader bmpHeader(const QByteArray &head)
{
    PictureHeader header;
    if (head.size() < 26 || !head.startsWith("BM"))
        return header;
    const quint32 infoSize = little(head, 14, 4);
    qint64 width = 0;
    qint64 height = 0;
    if (infoSize == 12) {
        width = little(head, 18, 2);
        height = little(head, 20, 2);
    } else if (infoSize >= 40 && head.size() >= 26) {
        width = qint32(little(head, 18, 4));
        height = qint32(little(head, 22, 4));
        height = height < 0 ? -height : height;
    }
    if (width <= 0 || height <= 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF)
        return header;
    header.format = PictureHeader::Format::bmp;
    header.size = QSize(int(width), int(height));
    return header;
}

// An icon file: Qt's reader shows the first entry of its directory. An entry holding a PNG is that
// PNG at its own size, whatever the directory says (it cannot say more than 256 px); one holding a
// bitmap is taken up to 256 px a side, as the directory gives it.
PictureHeader icoHeader(QIODevice *device, qint64 start)
{
    PictureHeader header;
    const QByteArray directory = device->peek(22);
    if (directory.size() < 22 || little(directory, 0, 2) != 0 || (little(directory, 2, 2) != 1 && little(directory, 2, 2) != 2)
        || little(directory, 4, 2) == 0)
        return header;
    const qint64 offset = little(directory, 18, 4);
    if (offset < 22 || start + offset >= device->size() || !device->seek(start + offset))
        return header;
    const QByteArray entry = device->peek(29);
    if (entry.startsWith(pngSignature)) {
        header = pngHeader(entry);
        if (header.isValid()) {
            header.format = PictureHeader::Format::ico;
            header.pngAt = offset;
        }
        return header;
    }
    header.format = PictureHeader::Format::ico;
    header.size = QSize(uchar(directory.at(6)) ? uchar(directory.at(6)) : 256, uchar(directory.at(7)) ? uchar(directory.at(7)) : 256);
    return header;
}

} // namespace

QByteArray PictureHeader::qtFormat() const
{
    switch (format) {
    case Format::none:
        return {};
    case Format::png:
        return "png";
    case Format::jpeg:
        return "jpeg";
    case Format::webp:
        return "webp";
    case Format::gif:
        return "gif";
    case Format::bmp:
        return "bmp";
    case Format::ico:
        return "ico";
    }
    return {};
}

PictureHeader PictureHeader::of(QIODevice *device)
{
    const qint64 start = device->pos();
    const QByteArray head = device->peek(32);
    PictureHeader header;
    if (head.startsWith(pngSignature))
        header = pngHeader(head);
    else if (head.startsWith(QByteArray("\xFF\xD8", 2)))
        header = jpegHeader(device);
    else if (head.startsWith("RIFF"))
        header = webpHeader(head);
    else if (head.startsWith("GIF8"))
        header = gifHeader(device);
    else if (head.startsWith("BM"))
        header = bmpHeader(head);
    else if (head.startsWith(QByteArray("\0\0", 2)))
        header = icoHeader(device, start);
    device->seek(start);
    return header.isValid() ? header : PictureHeader();
}

PictureHeader PictureHeader::of(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return of(&file);
}
