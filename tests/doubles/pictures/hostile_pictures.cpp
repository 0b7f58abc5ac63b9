#include "hostile_pictures.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImageWriter>
#include <QRandomGenerator>

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

QImage bombPicture()
{
    QImage picture(5600, 5600, QImage::Format_RGB32);
    picture.fill(Qt::white);
    for (int y = 0; y < picture.height(); y += 64)
        std::fill_n(reinterpret_cast<QRgb *>(picture.scanLine(y)), picture.width(), qRgb(30, 90, 200));
    return picture;
}

void appendBytes(png_structp png, png_bytep data, size_t length)
{
    static_cast<QByteArray *>(png_get_io_ptr(png))->append(reinterpret_cast<const char *>(data), qsizetype(length));
}

void appendLittle(QByteArray &bytes, quint32 value, int width)
{
    for (int i = 0; i < width; ++i)
        bytes.append(char((value >> (8 * i)) & 0xFF));
}

void appendBig(QByteArray &bytes, quint32 value)
{
    for (int i = 3; i >= 0; --i)
        bytes.append(char((value >> (8 * i)) & 0xFF));
}

// A PNG of 8 bits a channel in `colourType` written with libpng a row at a time, row y being
// `row(y)`; an interlaced one has its rows asked for once for each pass. `profile`, when not empty,
// goes into an iCCP chunk.
QByteArray writtenPng(int width, int height, int colourType, bool interlaced,
                      const std::function<const png_byte *(int)> &row, const QByteArray &profile = {})
{
    // Made before the jump point below: libpng's errors jump back past anything made after it.
    QByteArray bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &bytes, appendBytes, nullptr);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, colourType,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!profile.isEmpty())
        png_set_iCCP(png, info, "profile", PNG_COMPRESSION_TYPE_BASE,
                     reinterpret_cast<png_const_bytep>(profile.constData()), png_uint_32(profile.size()));
    png_write_info(png, info);
    const int passes = interlaced ? png_set_interlace_handling(png) : 1;
    for (int pass = 0; pass < passes; ++pass) {
        for (int y = 0; y < height; ++y)
            png_write_row(png, row(y));
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return bytes;
}

// A PNG chunk: its length, type, data and the checksum of type and data.
QByteArray pngChunk(const char *type, const QByteArray &data)
{
    QByteArray chunk;
    appendBig(chunk, quint32(data.size()));
    const QByteArray typed = QByteArray(type, 4) + data;
    chunk += typed;
    appendBig(chunk, quint32(crc32(0, reinterpret_cast<const Bytef *>(typed.constData()), uInt(typed.size()))));
    return chunk;
}

} // namespace

namespace HostilePictures {

QByteArray encoded(const QImage &picture, const char *format, int quality, bool progressive,
                   QImageIOHandler::Transformations turn)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    writer.setProgressiveScanWrite(progressive);
    writer.setTransformation(turn);
    writer.write(picture);
    return bytes;
}

QByteArray decodeBombPng()
{
    return encoded(bombPicture(), "PNG");
}

QByteArray progressiveDecodeBombJpeg()
{
    return encoded(bombPicture(), "JPEG", 80, true);
}

QByteArray nearCapPng()
{
    QImage picture(3960, 3960, QImage::Format_ARGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < picture.height(); ++y)
        random.fillRange(reinterpret_cast<quint32 *>(picture.scanLine(y)), picture.width());
    return encoded(picture, "PNG", 100);
}

QByteArray linedPng(int side)
{
    std::vector<png_byte> white(size_t(side) * 3, 0xFF);
    std::vector<png_byte> blue(size_t(side) * 3);
    for (size_t x = 0; x < blue.size(); x += 3) {
        blue[x] = 30;
        blue[x + 1] = 90;
        blue[x + 2] = 200;
    }
    return writtenPng(side, side, PNG_COLOR_TYPE_RGB, false,
                      [&](int y) { return (y % 64 == 0 ? blue : white).data(); });
}

QByteArray icoHolding(const QByteArray &inside)
{
    QByteArray icon;
    // The directory: reserved, type 1 (icon), one entry.
    appendLittle(icon, 0, 2);
    appendLittle(icon, 1, 2);
    appendLittle(icon, 1, 2);
    // The entry: width and height 0 (256), no palette, reserved, one plane, 32 bits, the size of
    // its data and where it lies (right after the directory).
    icon.append(4, '\0');
    appendLittle(icon, 1, 2);
    appendLittle(icon, 32, 2);
    appendLittle(icon, quint32(inside.size()), 4);
    appendLittle(icon, 6 + 16, 4);
    return icon + inside;
}

QByteArray icoHoldingLargePng()
{
    return icoHolding(linedPng(8000));
}

QByteArray interlacedPng(const QImage &picture)
{
    const QImage rgba = picture.convertToFormat(QImage::Format_RGBA8888);
    return writtenPng(rgba.width(), rgba.height(), PNG_COLOR_TYPE_RGB_ALPHA, true,
                      [&](int y) { return rgba.constScanLine(y); }, picture.colorSpace().iccProfile());
}

QByteArray pngWithZerosAfterItsRows(const QImage &picture, bool interlaced, qint64 zeroBytes)
{
    const QImage rgba = picture.convertToFormat(QImage::Format_RGBA8888);
    const QByteArray plain = writtenPng(rgba.width(), rgba.height(), PNG_COLOR_TYPE_RGB_ALPHA, interlaced,
                                        [&](int y) { return rgba.constScanLine(y); });
    // The chunks before the pixels, the pixels' stream, and what follows it (IEND).
    QByteArray before;
    QByteArray stream;
    QByteArray after;
    for (qsizetype at = 8; at + 12 <= plain.size();) {
        const qsizetype length = qsizetype(quint32(uchar(plain[at])) << 24 | quint32(uchar(plain[at + 1])) << 16
                                           | quint32(uchar(plain[at + 2])) << 8 | quint32(uchar(plain[at + 3])));
        const QByteArray chunk = plain.mid(at, length + 12);
        if (chunk.mid(4, 4) == "IDAT")
            stream += chunk.mid(8, length);
        else
            (stream.isEmpty() ? before : after) += chunk;
        at += length + 12;
    }
    QByteArray rows(qsizetype(rgba.width() + 1) * rgba.height() * 8, '\0');
    uLongf rowsSize = uLongf(rows.size());
    uncompress(reinterpret_cast<Bytef *>(rows.data()), &rowsSize, reinterpret_cast<const Bytef *>(stream.constData()),
               uLong(stream.size()));
    rows.truncate(qsizetype(rowsSize));

    // Raw deflate blocks of `data`, ending on a byte boundary with nothing pending, and none final:
    // blocks made apart can follow one another in one stream.
    const auto blocks = [](const QByteArray &data, int flush) {
        z_stream z{};
        deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
        QByteArray out(qsizetype(deflateBound(&z, uLong(data.size()))) + 64, '\0');
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
        z.avail_in = uInt(data.size());
        z.next_out = reinterpret_cast<Bytef *>(out.data());
        z.avail_out = uInt(out.size());
        deflate(&z, flush);
        out.truncate(out.size() - qsizetype(z.avail_out));
        deflateEnd(&z);
        return out;
    };
    // The zeros a megabyte at a time, each megabyte's blocks the same.
    constexpr qint64 piece = 1 << 20;
    const QByteArray zeros(piece, '\0');
    const QByteArray zeroBlocks = blocks(zeros, Z_FULL_FLUSH);
    const uLong zerosSum = adler32(1, reinterpret_cast<const Bytef *>(zeros.constData()), uInt(piece));
    // A zlib header, the rows, the zeros, an empty final block and the sum of all.
    QByteArray deflated = QByteArray::fromHex("789c") + blocks(rows, Z_FULL_FLUSH);
    uLong sum = adler32(1, reinterpret_cast<const Bytef *>(rows.constData()), uInt(rows.size()));
    deflated.reserve(deflated.size() + zeroBlocks.size() * qsizetype(zeroBytes / piece) + 16);
    for (qint64 done = 0; done + piece <= zeroBytes; done += piece) {
        deflated += zeroBlocks;
        sum = adler32_combine(sum, zerosSum, piece);
    }
    deflated += blocks(QByteArray(), Z_FINISH);
    appendBig(deflated, quint32(sum));

    QByteArray bytes = plain.left(8) + before;
    constexpr qsizetype chunkBytes = 1 << 20;
    for (qsizetype at = 0; at < deflated.size(); at += chunkBytes)
        bytes += pngChunk("IDAT", deflated.mid(at, chunkBytes));
    return bytes + after;
}

QByteArray pngWithTextChunks(int chunks, qint64 inflatedBytes)
{
    QImage picture(256, 256, QImage::Format_RGB32);
    picture.fill(QColor(30, 90, 200));
    const QByteArray plain = encoded(picture, "PNG");
    // One chunk, repeated: its text is a keyword, a zero, the compression method (0) and the
    // deflated text.
    const QByteArray text(qsizetype(inflatedBytes), 'a');
    uLongf deflatedSize = compressBound(uLong(text.size()));
    QByteArray deflated(qsizetype(deflatedSize), '\0');
    compress2(reinterpret_cast<Bytef *>(deflated.data()), &deflatedSize, reinterpret_cast<const Bytef *>(text.constData()),
              uLong(text.size()), Z_BEST_COMPRESSION);
    deflated.truncate(qsizetype(deflatedSize));
    const QByteArray chunk = pngChunk("zTXt", QByteArray("Comment\0\0", 9) + deflated);
    // After the signature and the header chunk (8 + 25 bytes), before the pixels.
    constexpr qsizetype afterHeader = 33;
    QByteArray bytes = plain.left(afterHeader);
    bytes.reserve(plain.size() + chunk.size() * chunks);
    for (int i = 0; i < chunks; ++i)
        bytes += chunk;
    return bytes + plain.mid(afterHeader);
}

QByteArray bluePng(QSize size)
{
    std::vector<png_byte> blue(size_t(size.width()) * 3);
    for (size_t x = 0; x < blue.size(); x += 3) {
        blue[x] = 30;
        blue[x + 1] = 90;
        blue[x + 2] = 200;
    }
    return writtenPng(size.width(), size.height(), PNG_COLOR_TYPE_RGB, false, [&](int) { return blue.data(); });
}

QByteArray jpegSegment(uchar marker, const QByteArray &data)
{
    const qsizetype length = data.size() + 2;
    return QByteArray(1, char(0xFF)) + char(marker) + char(length >> 8) + char(length & 0xFF) + data;
}

QByteArray exifOrientationSegment(int orientation)
{
    // Big-endian TIFF: its header, then the first directory of one entry (the tag 0x0112, a
    // short, one of it, its value) and no next directory.
    return jpegSegment(0xE1, QByteArray("Exif\0\0MM\0\x2A\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01\0", 25)
                                 + char(orientation) + QByteArray(6, '\0'));
}

QByteArray withSegmentsAtStart(const QByteArray &jpeg, const QByteArray &segments)
{
    return jpeg.left(2) + segments + jpeg.mid(2);
}

QByteArray jpegWithSegments(int segments, uchar marker, int segmentBytes, bool afterTheScan)
{
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(QColor(30, 90, 200));
    const QByteArray one = jpegSegment(marker, QByteArray(qsizetype(std::max(segmentBytes, 4) - 4), 'a'));
    QByteArray all;
    all.reserve(one.size() * segments);
    for (int i = 0; i < segments; ++i)
        all += one;
    const QByteArray plain = encoded(picture, "jpeg", 90);
    return afterTheScan ? plain.chopped(2) + all + plain.right(2) : withSegmentsAtStart(plain, all);
}

QByteArray gifWithSmallSubBlocks(qint64 commentBytes)
{
    // The screen with its colour table of two, then the comment extension, then the frame of the
    // smallest GIF (1 px at the screen's corner) and the end.
    QByteArray bytes = QByteArray::fromHex("474946383961" "28001e00" "800000" "000000ffffff");
    bytes.reserve(bytes.size() + 2 * commentBytes + 32);
    bytes += QByteArray::fromHex("21fe");
    for (qint64 i = 0; i < commentBytes; ++i)
        bytes.append(char(1)).append('a');
    bytes += QByteArray(1, '\0');
    return bytes + QByteArray::fromHex("2c00000000010001000002024401003b");
}

} // namespace HostilePictures
