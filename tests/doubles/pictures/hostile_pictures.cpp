/*
 * Builds PNG, JPEG, ICO, GIF and BMP data in memory that is valid or nearly so but costly or
 * awkward to decode: huge pictures in few bytes, long runs of chunks, segments or scans, data
 * after the last row. Ordinary pictures go through encoded(), which uses Qt's writer; where rows,
 * colours or scans must be controlled, writtenPng() calls libpng and codedJpeg() calls libjpeg.
 * Many functions then take the finished bytes, find a marker or chunk, put repeated pieces in and
 * close with the original end. They share no state, and fixed input or a fixed seed keeps their
 * pictures the same from run to run.
 */
#include "hostile_pictures.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImageWriter>
#include <QRandomGenerator>

#include <png.h>
#include <zlib.h>

// jpeglib.h needs size_t and FILE declared before it.
#include <cstdio>
#include <jpeglib.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

QImage bombPicture()
{
    // 5600 by 5600 pixels of four bytes are 125,440,000 bytes once decoded, while white rows with
    // a blue one every 64 compress to very little.
    QImage picture(5600, 5600, QImage::Format_RGB32);
    picture.fill(Qt::white);
    for (int y = 0; y < picture.height(); y += 64)
        std::fill_n(reinterpret_cast<QRgb *>(picture.scanLine(y)), picture.width(), qRgb(30, 90, 200));
    return picture;
}

void appendBytes(png_structp png, png_bytep data, size_t length)
{
    // The io pointer is the QByteArray that writtenPng() handed to png_set_write_fn.
    static_cast<QByteArray *>(png_get_io_ptr(png))->append(reinterpret_cast<const char *>(data), qsizetype(length));
}

void appendLittle(QByteArray &bytes, quint32 value, int width)
{
    // Lowest byte first: 32 in a width of 2 is written as 20 00.
    for (int i = 0; i < width; ++i)
        bytes.append(char((value >> (8 * i)) & 0xFF));
}

void appendBig(QByteArray &bytes, quint32 value)
{
    // Highest byte first, as PNG stores its numbers: 8 is written as 00 00 00 08.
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
    // With no error handler given, libpng jumps back here when a call below fails, and the caller
    // gets an empty array.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &bytes, appendBytes, nullptr);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, colourType,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // Must be set before png_write_info(), which writes the chunks that stand ahead of the pixels.
    if (!profile.isEmpty())
        png_set_iCCP(png, info, "profile", PNG_COMPRESSION_TYPE_BASE,
                     reinterpret_cast<png_const_bytep>(profile.constData()), png_uint_32(profile.size()));
    png_write_info(png, info);
    // libpng answers 7 for Adam7 and wants the full rows in each pass, from which it picks the
    // pixels of that pass.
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
    // The length counts the data alone: a chunk without data says 0 though it takes up 12 bytes.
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
    // Stays empty when Qt has no writer for the format, as the result of write() is not passed on.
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
    // For a progressive JPEG libjpeg keeps the coefficients of the whole picture while the scans
    // come in, on top of the pixels it puts out.
    return encoded(bombPicture(), "JPEG", 80, true);
}

QByteArray nearCapPng()
{
    QImage picture(3960, 3960, QImage::Format_ARGB32);
    // Noise does not compress, so the file stays about as large as its 3960 x 3960 x 4 =
    // 62,726,400 bytes of pixels. The fixed seed gives the same picture each time.
    QRandomGenerator random(7);
    for (int y = 0; y < picture.height(); ++y)
        random.fillRange(reinterpret_cast<quint32 *>(picture.scanLine(y)), picture.width());
    // Quality 100 asks Qt's PNG writer for the least compression, which saves time on data that
    // would not shrink.
    return encoded(picture, "PNG", 100);
}

QByteArray linedPng(int side)
{
    // Two rows stand in for the whole picture: at a side of 8000 they take 24,000 bytes each,
    // where the decoded picture has 192,000,000.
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
    // Six bytes of directory and sixteen of the entry put the data at byte 22.
    appendLittle(icon, 6 + 16, 4);
    return icon + inside;
}

QByteArray icoHoldingLargePng()
{
    // The entry speaks of 256 pixels a side and the PNG inside has 8000, so a reader that goes by
    // the entry learns the real size only from the PNG.
    return icoHolding(linedPng(8000));
}

QByteArray interlacedPng(const QImage &picture)
{
    // RGBA8888 holds its bytes in the order red, green, blue, alpha on every machine, which is
    // what libpng expects for this colour type.
    const QImage rgba = picture.convertToFormat(QImage::Format_RGBA8888);
    // The profile comes from the picture as it was given; without a colour space it is empty and
    // no iCCP chunk is written.
    return writtenPng(rgba.width(), rgba.height(), PNG_COLOR_TYPE_RGB_ALPHA, true,
                      [&](int y) { return rgba.constScanLine(y); }, picture.colorSpace().iccProfile());
}

// The picture is written normally, its pixel stream is unpacked, and a new stream is built from
// the same rows with zeros behind them. The header chunk stays as it was, so the picture's size
// does not account for the zeros. Only whole megabytes are added: 2,621,440 bytes asked for give
// two of 1,048,576, and anything below one gives none.
QByteArray pngWithZerosAfterItsRows(const QImage &picture, bool interlaced, qint64 zeroBytes)
{
    const QImage rgba = picture.convertToFormat(QImage::Format_RGBA8888);
    const QByteArray plain = writtenPng(rgba.width(), rgba.height(), PNG_COLOR_TYPE_RGB_ALPHA, interlaced,
                                        [&](int y) { return rgba.constScanLine(y); });
    // The chunks before the pixels, the pixels' stream, and what follows it (IEND).
    QByteArray before;
    QByteArray stream;
    QByteArray after;
    // Starts after the signature of 8 bytes. A chunk takes at least 12: four each for its length,
    // type and checksum.
    for (qsizetype at = 8; at + 12 <= plain.size();) {
        const qsizetype length = qsizetype(quint32(uchar(plain[at])) << 24 | quint32(uchar(plain[at + 1])) << 16
                                           | quint32(uchar(plain[at + 2])) << 8 | quint32(uchar(plain[at + 3])));
        const QByteArray chunk = plain.mid(at, length + 12);
        // One zlib stream may be spread over several IDAT chunks, so their data is joined without
        // the chunk frames.
        if (chunk.mid(4, 4) == "IDAT")
            stream += chunk.mid(8, length);
        else
            (stream.isEmpty() ? before : after) += chunk;
        at += length + 12;
    }
    // A row takes four bytes a pixel and one filter byte, and interlacing adds filter bytes for
    // its passes; the factor 8 leaves room for both. A plain 10 x 10 picture needs 410 bytes and
    // gets 880.
    QByteArray rows(qsizetype(rgba.width() + 1) * rgba.height() * 8, '\0');
    uLongf rowsSize = uLongf(rows.size());
    uncompress(reinterpret_cast<Bytef *>(rows.data()), &rowsSize, reinterpret_cast<const Bytef *>(stream.constData()),
               uLong(stream.size()));
    // uncompress() has put the real length in rowsSize; the spare room must not pass for pixel
    // data.
    rows.truncate(qsizetype(rowsSize));

    // Raw deflate blocks of `data`, ending on a byte boundary with nothing pending, and none final:
    // blocks made apart can follow one another in one stream.
    const auto blocks = [](const QByteArray &data, int flush) {
        z_stream z{};
        // The negative window size means raw deflate, with no header or checksum around each part:
        // the joined stream gets a single one of each.
        deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
        // Large enough for one deflate() call to take all the input; the 64 bytes more leave room
        // for the flush marker.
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
    // Made in a stream of its own, so it refers to nothing before it, and the same compressed
    // bytes can be repeated at any place.
    const QByteArray zeroBlocks = blocks(zeros, Z_FULL_FLUSH);
    const uLong zerosSum = adler32(1, reinterpret_cast<const Bytef *>(zeros.constData()), uInt(piece));
    // A zlib header, the rows, the zeros, an empty final block and the sum of all.
    QByteArray deflated = QByteArray::fromHex("789c") + blocks(rows, Z_FULL_FLUSH);
    uLong sum = adler32(1, reinterpret_cast<const Bytef *>(rows.constData()), uInt(rows.size()));
    deflated.reserve(deflated.size() + zeroBlocks.size() * qsizetype(zeroBytes / piece) + 16);
    for (qint64 done = 0; done + piece <= zeroBytes; done += piece) {
        deflated += zeroBlocks;
        // Works out the sum over both parts from their two sums and the length of the second, so
        // the zeros are not run through again for each piece.
        sum = adler32_combine(sum, zerosSum, piece);
    }
    deflated += blocks(QByteArray(), Z_FINISH);
    // A zlib stream ends with its Adler-32, highest byte first.
    appendBig(deflated, quint32(sum));

    QByteArray bytes = plain.left(8) + before;
    // The new stream is cut into IDAT chunks of at most a megabyte, each with its own checksum.
    constexpr qsizetype chunkBytes = 1 << 20;
    for (qsizetype at = 0; at < deflated.size(); at += chunkBytes)
        bytes += pngChunk("IDAT", deflated.mid(at, chunkBytes));
    return bytes + after;
}

// The text is compressed once however many chunks are asked for: 100 chunks of 1,000,000 bytes
// each inflate to 100,000,000 in all.
QByteArray pngWithTextChunks(int chunks, qint64 inflatedBytes)
{
    QImage picture(256, 256, QImage::Format_RGB32);
    picture.fill(QColor(30, 90, 200));
    const QByteArray plain = encoded(picture, "PNG");
    // One chunk, repeated: its text is a keyword, a zero, the compression method (0) and the
    // deflated text.
    const QByteArray text(qsizetype(inflatedBytes), 'a');
    // Holds the room available going in and the compressed size coming out, to which the array is
    // then cut.
    uLongf deflatedSize = compressBound(uLong(text.size()));
    QByteArray deflated(qsizetype(deflatedSize), '\0');
    compress2(reinterpret_cast<Bytef *>(deflated.data()), &deflatedSize, reinterpret_cast<const Bytef *>(text.constData()),
              uLong(text.size()), Z_BEST_COMPRESSION);
    deflated.truncate(qsizetype(deflatedSize));
    // The length 9 is given because the literal holds zeros: seven letters, the zero that ends the
    // keyword and the method.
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
    // The same row is handed over for every y, so memory grows with the width alone.
    return writtenPng(size.width(), size.height(), PNG_COLOR_TYPE_RGB, false, [&](int) { return blue.data(); });
}

QByteArray jpegSegment(uchar marker, const QByteArray &data)
{
    // The length counts its own two bytes but not the marker: 4 bytes of data give 6. It has 16
    // bits, so data can be 65,533 bytes at most.
    const qsizetype length = data.size() + 2;
    return QByteArray(1, char(0xFF)) + char(marker) + char(length >> 8) + char(length & 0xFF) + data;
}

// The literal's 25 bytes end with the high byte of the value and the orientation is its low byte.
// Of the six zeros, two fill up the value's four bytes and four say that no directory follows.
QByteArray exifOrientationSegment(int orientation)
{
    // Big-endian TIFF: its header, then the first directory of one entry (the tag 0x0112, a
    // short, one of it, its value) and no next directory.
    return jpegSegment(0xE1, QByteArray("Exif\0\0MM\0\x2A\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01\0", 25)
                                 + char(orientation) + QByteArray(6, '\0'));
}

QByteArray withSegmentsAtStart(const QByteArray &jpeg, const QByteArray &segments)
{
    // The first two bytes are the start marker, which has to stay in front.
    return jpeg.left(2) + segments + jpeg.mid(2);
}

QByteArray jpegWithSegments(int segments, uchar marker, int segmentBytes, bool afterTheScan)
{
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(QColor(30, 90, 200));
    // segmentBytes is the size of the whole segment, marker and length included: 100 leaves 96
    // bytes of data, and 4 or less leaves none.
    const QByteArray one = jpegSegment(marker, QByteArray(qsizetype(std::max(segmentBytes, 4) - 4), 'a'));
    QByteArray all;
    all.reserve(one.size() * segments);
    for (int i = 0; i < segments; ++i)
        all += one;
    const QByteArray plain = encoded(picture, "jpeg", 90);
    // Behind the scan the segments go just before the last two bytes, the end marker.
    return afterTheScan ? plain.chopped(2) + all + plain.right(2) : withSegmentsAtStart(plain, all);
}

QByteArray jpegWithCommentsBehind(SegmentBreach breach, int segments, int segmentBytes, bool afterTheScan)
{
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(QColor(30, 90, 200));
    // The picture is progressive only when the comments go behind its scans.
    QByteArray jpeg = encoded(picture, "jpeg", 90, afterTheScan);
    const QByteArray one = jpegSegment(0xFE, QByteArray(qsizetype(std::max(segmentBytes, 4) - 4), 'a'));
    QByteArray all;
    switch (breach) {
    case SegmentBreach::strayByte:
        // Stands where a reader expects the next marker.
        all = "x";
        break;
    case SegmentBreach::emptyComment:
        // A length of 0 is one no segment can have, as the length counts its own two bytes.
        all = QByteArray::fromHex("fffe0000");
        break;
    case SegmentBreach::stuffedZero:
        // Within coded data this pair means a plain FF byte; between segments it is no marker.
        all = QByteArray::fromHex("ff00");
        break;
    }
    all.reserve(all.size() + one.size() * segments);
    for (int i = 0; i < segments; ++i)
        all += one;
    // Either before the end marker or before the first scan's marker, so the breach comes first
    // and the comments follow it.
    jpeg.insert(afterTheScan ? jpeg.size() - 2 : jpeg.indexOf(QByteArray("\xFF\xDA", 2)), all);
    return jpeg;
}

namespace {

// Has nothing to do, as codedJpeg() points the destination at the block beforehand; libjpeg still
// calls it.
void startDestination(j_compress_ptr) {}

// libjpeg's output, a block at a time, into the QByteArray behind client_data.
struct JpegOutput {
    // Must stay the first member: the callbacks are given a pointer to it and cast that back to
    // the whole JpegOutput.
    jpeg_destination_mgr destination{};
    QByteArray *bytes = nullptr;
    std::vector<JOCTET> block = std::vector<JOCTET>(64 * 1024);
};

// libjpeg calls this when the block is full, so all of it is taken whatever free_in_buffer says,
// and writing starts over at its beginning.
boolean emptyDestination(j_compress_ptr info)
{
    auto *output = reinterpret_cast<JpegOutput *>(info->dest);
    output->bytes->append(reinterpret_cast<const char *>(output->block.data()), qsizetype(output->block.size()));
    info->dest->next_output_byte = output->block.data();
    info->dest->free_in_buffer = output->block.size();
    return TRUE;
}

// Saves the part of the last block that was filled: with 65,000 of its 65,536 bytes free, 536 go
// out.
void endDestination(j_compress_ptr info)
{
    auto *output = reinterpret_cast<JpegOutput *>(info->dest);
    output->bytes->append(reinterpret_cast<const char *>(output->block.data()),
                          qsizetype(output->block.size() - info->dest->free_in_buffer));
}

// Gives 2 + components x 63 x levels scans: three components at two levels make 380.
std::vector<jpeg_scan_info> manyScans(int components, int levels)
{
    std::vector<jpeg_scan_info> scans;
    jpeg_scan_info dc{};
    dc.comps_in_scan = components;
    for (int c = 0; c < components; ++c)
        dc.component_index[c] = c;
    // The DC first goes out without its lowest bit, which the second scan then adds.
    dc.Al = 1;
    scans.push_back(dc);
    dc.Ah = 1;
    dc.Al = 0;
    scans.push_back(dc);
    for (int c = 0; c < components; ++c) {
        for (int k = 1; k < 64; ++k) {
            // Each AC coefficient gets scans of its own, from coarse to fine. At two levels the
            // first leaves out one bit (Ah 0, Al 1) and the second supplies it (Ah 1, Al 0).
            for (int level = levels - 1; level >= 0; --level) {
                jpeg_scan_info ac{};
                ac.comps_in_scan = 1;
                ac.component_index[0] = c;
                ac.Ss = k;
                ac.Se = k;
                ac.Ah = level == levels - 1 ? 0 : level + 1;
                ac.Al = level;
                scans.push_back(ac);
            }
        }
    }
    return scans;
}

// `plain`, a progressive JPEG, with its last scan (and the table just before it, when it has one)
// repeated until it has `scans` scans.
QByteArray withLastScanRepeated(const QByteArray &plain, int scans)
{
    const QByteArray scanMarker("\xFF\xDA", 2);
    const qsizetype lastScan = plain.lastIndexOf(scanMarker);
    const qsizetype table = plain.lastIndexOf(QByteArray("\xFF\xC4", 2), lastScan);
    // A table counts as the last scan's only if it lies after the scan before; an earlier one
    // belongs to another scan.
    const qsizetype from = table > plain.lastIndexOf(scanMarker, lastScan - 1) ? table : lastScan;
    const QByteArray last = plain.mid(from, plain.size() - 2 - from);
    // In coded data an FF byte is followed by a 0, so this pair does not turn up there by chance.
    const int already = int(plain.count(scanMarker));
    QByteArray bytes = plain.chopped(2);
    bytes.reserve(bytes.size() + last.size() * std::max(0, scans - already) + 2);
    // With 4 scans present and 10 asked for, 6 copies are added; when there are enough already the
    // picture stays as it is.
    for (int i = already; i < scans; ++i)
        bytes += last;
    return bytes + plain.right(2);
}

// The DC of every component in one interleaved scan, to its last bit: a whole progression by
// itself, as libjpeg asks no more of one.
std::vector<jpeg_scan_info> dcScan(int components)
{
    // The fields left at zero mean coefficient 0 alone, at full precision.
    jpeg_scan_info dc{};
    dc.comps_in_scan = components;
    for (int c = 0; c < components; ++c)
        dc.component_index[c] = c;
    return {dc};
}

// `picture` written with libjpeg as `coding` says, by `script` when it is not empty.
QByteArray codedJpeg(const QImage &picture, const JpegCoding &coding, std::vector<jpeg_scan_info> script)
{
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    const bool inks = coding.colours == JpegCoding::Colours::cmyk || coding.colours == JpegCoding::Colours::ycck;
    const bool grey = coding.colours == JpegCoding::Colours::grey;
    const int components = grey ? 1 : inks ? 4 : 3;
    QByteArray bytes;
    JpegOutput output;
    output.bytes = &bytes;
    output.destination.init_destination = startDestination;
    output.destination.empty_output_buffer = emptyDestination;
    output.destination.term_destination = endDestination;
    output.destination.next_output_byte = output.block.data();
    output.destination.free_in_buffer = output.block.size();
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    // The standard handler ends the process on a fatal error, so settings that libjpeg refuses do
    // not come back as an empty result.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    info.dest = &output.destination;
    info.image_width = JDIMENSION(picture.width());
    info.image_height = JDIMENSION(picture.height());
    info.input_components = components;
    info.in_color_space = grey ? JCS_GRAYSCALE : inks ? JCS_CMYK : JCS_RGB;
    // Chooses its defaults by in_color_space, which must be set before, and overwrites the
    // settings made below, which must come after.
    jpeg_set_defaults(&info);
    if (coding.colours == JpegCoding::Colours::ycck)
        jpeg_set_colorspace(&info, JCS_YCCK);
    jpeg_set_quality(&info, coding.quality, TRUE);
    if (!grey) {
        // The factors are relative: 2 by 2 here and 1 by 1 for the others stores the others at
        // half the width and height.
        info.comp_info[0].h_samp_factor = coding.hSampling;
        info.comp_info[0].v_samp_factor = coding.vSampling;
        for (int c = 1; c < info.num_components; ++c) {
            info.comp_info[c].h_samp_factor = 1;
            info.comp_info[c].v_samp_factor = 1;
        }
    }
    info.restart_in_rows = coding.restartRows;
    info.arith_code = coding.arithmetic ? TRUE : FALSE;
    // A script handed in wins over scanLevels, and either wins over the plain progressive setting.
    if (script.empty() && coding.scanLevels > 0)
        script = manyScans(info.num_components, coding.scanLevels);
    if (!script.empty()) {
        // libjpeg keeps this pointer rather than a copy, so script has to live until the picture
        // is finished.
        info.scan_info = script.data();
        info.num_scans = int(script.size());
    } else if (coding.progressive) {
        jpeg_simple_progression(&info);
    }
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> row(size_t(picture.width()) * size_t(components));
    while (info.next_scanline < info.image_height) {
        const uchar *in = rgb.constScanLine(int(info.next_scanline));
        for (int x = 0; x < picture.width(); ++x, in += 3) {
            JSAMPLE *out = row.data() + size_t(x) * size_t(components);
            if (grey) {
                out[0] = JSAMPLE(qGray(in[0], in[1], in[2]));
            } else if (inks) {
                // Ink = 255 - light; K takes what the three have in common; stored inverted.
                const int k = 255 - std::max({in[0], in[1], in[2]});
                // The colour (200, 100, 0) has a k of 55 and is stored as 255, 128, 0 and 200.
                // Black has a k of 255 and is set apart, as 255 - k would divide by zero.
                for (int c = 0; c < 3; ++c)
                    out[c] = JSAMPLE(k == 255 ? 255 : 255 - (255 - in[c] - k) * 255 / (255 - k));
                out[3] = JSAMPLE(255 - k);
            } else {
                std::copy(in, in + 3, out);
            }
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    // Calls endDestination(), so the bytes are complete only after this.
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return bytes;
}

} // namespace

QByteArray jpegCoded(const QImage &picture, const JpegCoding &coding)
{
    return codedJpeg(picture, coding, {});
}

QByteArray jpegWithRepeatedDcScan(const QImage &picture, const JpegCoding &coding, int scans)
{
    const int components = coding.colours == JpegCoding::Colours::grey ? 1
        : coding.colours == JpegCoding::Colours::ycc                    ? 3
                                                                        : 4;
    const QByteArray plain = codedJpeg(picture, coding, dcScan(components));
    // The scan runs from its marker, or the arithmetic coder's conditioning segment just before it,
    // to the end marker.
    const qsizetype scan = plain.indexOf(QByteArray("\xFF\xDA", 2));
    const qsizetype conditioning = plain.lastIndexOf(QByteArray("\xFF\xCC", 2), scan);
    const qsizetype from = conditioning >= 0 ? conditioning : scan;
    // A Huffman table ahead of the scan is not copied, as it stays in force for the scans that
    // follow.
    const QByteArray once = plain.mid(from, plain.size() - 2 - from);
    QByteArray bytes = plain.chopped(2);
    bytes.reserve(bytes.size() + once.size() * std::max(0, scans - 1) + 2);
    // Counts from 1 because the picture has the scan once: 3 scans take two copies, and 1 or fewer
    // take none.
    for (int i = 1; i < scans; ++i)
        bytes += once;
    return bytes + plain.right(2);
}

QByteArray jpegWithRepeatedScan(int side, int scans)
{
    QImage picture(side, side, QImage::Format_RGB32);
    picture.fill(QColor(30, 90, 200));
    const QByteArray plain = encoded(picture, "jpeg", 90, true);
    // Lets go of the pixels, four bytes each, before the repeated scans take up memory.
    picture = QImage();
    return withLastScanRepeated(plain, scans);
}

QByteArray jpegWithRepeatedSmallScan(const QImage &picture, const JpegCoding &coding, int scans)
{
    // libjpeg takes at most ten blocks to an MCU of a scan of several components: each component's
    // DC comes in a scan of its own.
    std::vector<jpeg_scan_info> script;
    // The script names components 0 to 2, so the coding has to be one with three components.
    for (int c = 0; c < 3; ++c) {
        jpeg_scan_info dc{};
        dc.comps_in_scan = 1;
        dc.component_index[0] = c;
        script.push_back(dc);
    }
    // Keeps component 2 from the last DC scan and covers its coefficients 1 to 63. It stands last
    // in the script because withLastScanRepeated() repeats the last scan.
    jpeg_scan_info small = script.back();
    small.Ss = 1;
    small.Se = 63;
    script.push_back(small);
    return withLastScanRepeated(codedJpeg(picture, coding, script), scans);
}

QByteArray jpegWithProfileOf(const QByteArray &jpeg, qint64 bytes)
{
    QByteArray profile = QColorSpace(QColorSpace::DisplayP3).iccProfile();
    // A real profile padded with zeros; a size below the profile's own does not cut it.
    profile.resize(qsizetype(std::max<qint64>(bytes, profile.size())), '\0');
    // An ICC profile begins with its own size, highest byte first, which must match the padded
    // one: 100,000 is 00 01 86 A0.
    for (int i = 0; i < 4; ++i)
        profile[i] = char((quint32(profile.size()) >> (24 - 8 * i)) & 0xFF);
    // A segment holds 65,533 bytes of data, of which 14 go to the name, the number and the count;
    // 65,519 are left for the profile.
    constexpr qsizetype chunkBytes = 65533 - 14;
    // Rounds up: 100,000 bytes need 2 chunks.
    const qsizetype chunks = (profile.size() + chunkBytes - 1) / chunkBytes;
    QByteArray segments;
    // Chunks are numbered from 1. The number and the count have one byte each, so 255 chunks, or
    // 16,707,345 bytes, are the most they can tell apart.
    for (qsizetype at = 0, n = 1; at < profile.size(); at += chunkBytes, ++n) {
        segments += jpegSegment(0xE2, QByteArray("ICC_PROFILE\0", 12) + char(n & 0xFF) + char(chunks & 0xFF)
                                          + profile.mid(at, chunkBytes));
    }
    return withSegmentsAtStart(jpeg, segments);
}

QByteArray gifWithSmallSubBlocks(qint64 commentBytes)
{
    // The screen with its colour table of two, then the comment extension, then the frame of the
    // smallest GIF (1 px at the screen's corner) and the end.
    QByteArray bytes = QByteArray::fromHex("474946383961" "28001e00" "800000" "000000ffffff");
    // Each byte of text takes two in the file, as it sits in a sub-block of its own behind a
    // length of 1.
    bytes.reserve(bytes.size() + 2 * commentBytes + 32);
    bytes += QByteArray::fromHex("21fe");
    for (qint64 i = 0; i < commentBytes; ++i)
        bytes.append(char(1)).append('a');
    // A sub-block of length 0 ends the comment.
    bytes += QByteArray(1, '\0');
    return bytes + QByteArray::fromHex("2c00000000010001000002024401003b");
}

QByteArray runLengthBmp(bool fourBits)
{
    const QByteArray codes = fourBits ? QByteArray::fromHex("0412" "0004" "3456" "0000" "0812" "0001")
                                      : QByteArray::fromHex("0401" "0004" "02030405" "0000" "0806" "0001");
    const int colours = fourBits ? 16 : 256;
    // Where the coded rows start, after the file header, the picture header and four bytes for
    // each colour: 118 with 16 colours, 1078 with 256.
    const quint32 rowsAt = 14 + 40 + 4 * colours;
    QByteArray bmp("BM");
    // The size of the whole file, 130 bytes with four bits and 1092 with eight.
    appendLittle(bmp, rowsAt + quint32(codes.size()), 4);
    appendLittle(bmp, 0, 4);
    appendLittle(bmp, rowsAt, 4);
    for (const quint32 field : {40u, 8u, 2u})
        appendLittle(bmp, field, 4);
    appendLittle(bmp, 1, 2);
    appendLittle(bmp, fourBits ? 4 : 8, 2);
    // Compression 2 stands for runs of four-bit pixels and 1 for runs of eight-bit ones. Such rows
    // have no fixed length, so their size in bytes has to be given.
    for (const quint32 field : {fourBits ? 2u : 1u, quint32(codes.size()), 2835u, 2835u, quint32(colours), 0u})
        appendLittle(bmp, field, 4);
    // The colours are a ramp of greys: with four bits entry 3 is 0x303030 and the last 0xF0F0F0,
    // with eight the last is 0xFFFFFF.
    for (int i = 0; i < colours; ++i)
        appendLittle(bmp, quint32(i * 0x010101 * (fourBits ? 16 : 1)), 4);
    return bmp + codes;
}

} // namespace HostilePictures
