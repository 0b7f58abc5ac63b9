#include "picture/jpeg_reader.h"

#include "picture/jpeg_scan_work.h"
#include "picture/picture_read_room.h"

#include <QByteArray>
#include <QColorSpace>
#include <QIODevice>

// jpeglib.h needs size_t and FILE declared before it.
#include <cstdio>
#include <jerror.h>
#include <jpeglib.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <csetjmp>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// What the source reads from its device at a time.
constexpr size_t blockBytes = 64 * 1024;

enum class Mode { header, shown, stored };

// One read, on the heap: libjpeg reports errors by a long jump back to decodeRows(), past every
// frame in between, so nothing it changes lives in a frame.
struct JpegRead {
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    jpeg_source_mgr source{};
    jpeg_progress_mgr progress{};
    std::jmp_buf failed{};

    QIODevice *device = nullptr;
    std::vector<JOCTET> block = std::vector<JOCTET>(blockBytes);
    Mode mode = Mode::header;
    QRect region;
    QSize size;
    qint64 memoryLimitBytes = 0;
    int scansAtMost = JpegReader::scansAlways;
    JpegScanWork work;

    // Segments are kept only up to the first scan, as Qt's reader takes them.
    bool inHeader = true;
    bool app1Seen = false;
    std::vector<JOCTET> exif;
    std::vector<JOCTET> profile;
    bool profilePastItsLimit = false;

    JpegReader::Header header;
    // libjpeg asked for bytes past the file's end, and was handed an end marker.
    bool ranOut = false;
    // The rows came out down to the picture's last.
    bool lastRowOut = false;
    // The region at the scale decoded; a row of the cropped width where the result is not decoded
    // into straight.
    QImage result;
    std::vector<JSAMPLE> row;
    bool cmyk = false;
};

JpegRead *owner(j_common_ptr info)
{
    return static_cast<JpegRead *>(info->client_data);
}

JpegRead *owner(j_decompress_ptr info)
{
    return static_cast<JpegRead *>(info->client_data);
}

[[noreturn]] void failRead(j_common_ptr info)
{
    std::longjmp(owner(info)->failed, 1);
}

// libjpeg's messages: its warnings are counted, its traces ignored.
void countWarning(j_common_ptr info, int level)
{
    if (level < 0 && ++info->err->num_warnings > JpegReader::warningsAtMost)
        failRead(info);
}

void printNothing(j_common_ptr) {}

void startSource(j_decompress_ptr) {}

// At the end of the device libjpeg is handed an end marker, as a file cut short reads: the rows
// it lacks come out grey, as Qt's reader shows them, and the read is not whole.
boolean fillSource(j_decompress_ptr info)
{
    JpegRead *read = owner(info);
    qint64 got = read->device->read(reinterpret_cast<char *>(read->block.data()), qint64(read->block.size()));
    if (got <= 0) {
        read->ranOut = true;
        WARNMS(info, JWRN_JPEG_EOF);
        read->block[0] = 0xFF;
        read->block[1] = JPEG_EOI;
        got = 2;
    }
    info->src->next_input_byte = read->block.data();
    info->src->bytes_in_buffer = size_t(got);
    return TRUE;
}

// A segment passed over past what is read is passed over on the device, never read.
void skipSource(j_decompress_ptr info, long count)
{
    if (count <= 0)
        return;
    jpeg_source_mgr *source = info->src;
    if (size_t(count) <= source->bytes_in_buffer) {
        source->next_input_byte += count;
        source->bytes_in_buffer -= size_t(count);
        return;
    }
    const qint64 rest = qint64(count) - qint64(source->bytes_in_buffer);
    source->bytes_in_buffer = 0;
    owner(info)->device->skip(rest);
}

void endSource(j_decompress_ptr) {}

// Called as libjpeg reads the scans of a picture of many, and as it decodes the rows.
void watchScans(j_common_ptr info)
{
    const auto *decompress = reinterpret_cast<j_decompress_ptr>(info);
    JpegRead *read = owner(info);
    // The quit waits for the worker threads: a read in flight ends at its next row or scan.
    if (decompress->input_scan_number > read->scansAtMost || !read->work.admit(*decompress)
        || PictureReadRoom::programQuits())
        failRead(info);
}

int nextByte(j_decompress_ptr info)
{
    jpeg_source_mgr *source = info->src;
    if (source->bytes_in_buffer == 0)
        (*source->fill_input_buffer)(info);
    --source->bytes_in_buffer;
    return GETJOCTET(*source->next_input_byte++);
}

// A segment's length without its own two bytes; below 0 for a length field under 2, which
// libjpeg takes as nothing to pass over.
long segmentLength(j_decompress_ptr info)
{
    const int high = nextByte(info);
    return long((high << 8) | nextByte(info)) - 2;
}

void readInto(j_decompress_ptr info, JOCTET *to, long count)
{
    for (long i = 0; i < count; ++i)
        to[i] = JOCTET(nextByte(info));
}

// APP1: the first before the first scan that holds a byte is kept (the Exif segment, when it is
// one); no other. Qt's reader reads the APP1 segments joined: an empty one before the Exif segment
// leaves the Exif segment first, any other hides it.
boolean readApp1(j_decompress_ptr info)
{
    JpegRead *read = owner(info);
    long length = segmentLength(info);
    if (read->inHeader && !read->app1Seen && length > 0) {
        read->exif.resize(size_t(length));
        readInto(info, read->exif.data(), length);
        read->app1Seen = true;
        length = 0;
    }
    skipSource(info, length);
    return TRUE;
}

// APP2, for a picture read as stored: the colour profile's chunks in the order they come, as Qt's
// reader joins them, up to JpegReader::profileLimitBytes in all.
boolean readApp2(j_decompress_ptr info)
{
    static const char profileName[12] = {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', '\0'};
    // The name, then the chunk's number and the count of chunks.
    constexpr long chunkHead = 14;
    JpegRead *read = owner(info);
    long length = segmentLength(info);
    if (read->inHeader && !read->profilePastItsLimit && length > chunkHead) {
        JOCTET head[chunkHead];
        readInto(info, head, chunkHead);
        length -= chunkHead;
        if (std::memcmp(head, profileName, sizeof(profileName)) == 0) {
            const size_t at = read->profile.size();
            if (qint64(at) + length > JpegReader::profileLimitBytes) {
                read->profilePastItsLimit = true;
                read->profile.clear();
                read->profile.shrink_to_fit();
            } else {
                read->profile.resize(at + size_t(length));
                readInto(info, read->profile.data() + at, length);
                length = 0;
            }
        }
    }
    skipSource(info, length);
    return TRUE;
}

// The output colours as Qt's reader asks libjpeg for them: grey stays grey, CMYK and YCCK come as
// CMYK, every other as RGB in the byte order of Qt's RGB32.
J_COLOR_SPACE outputSpace(J_COLOR_SPACE coded)
{
    switch (coded) {
    case JCS_GRAYSCALE:
        return JCS_GRAYSCALE;
    case JCS_CMYK:
    case JCS_YCCK:
        return JCS_CMYK;
    default:
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
        return JCS_EXT_BGRX;
#else
        return JCS_EXT_XRGB;
#endif
    }
}

// Row `y` of the result from the cropped row libjpeg gave, which starts `skipped` pixels left of
// the region. CMYK as Qt's reader turns it into RGB: Adobe's inverted values, each channel times K.
void settleRow(JpegRead *read, int y, int skipped)
{
    uchar *to = read->result.scanLine(y);
    const int width = read->result.width();
    if (read->cmyk) {
        const JSAMPLE *in = read->row.data() + size_t(skipped) * 4;
        auto *out = reinterpret_cast<QRgb *>(to);
        for (int x = 0; x < width; ++x, in += 4) {
            const int k = in[3];
            out[x] = qRgb(k * in[0] / 255, k * in[1] / 255, k * in[2] / 255);
        }
        return;
    }
    const int pixelBytes = read->result.depth() / 8;
    std::memcpy(to, read->row.data() + size_t(skipped) * size_t(pixelBytes), size_t(width) * size_t(pixelBytes));
}

// Has libjpeg decode the columns [left, right) of the rows, with their neighbours where it needs
// them, or whole rows where its crop is wrong; `croppedLeft` and `croppedWidth` are the columns it
// decodes. At some reduced scales libjpeg-turbo (2.1) does part of a colour component's upsampling
// in its inverse DCT (the colours of 4:1:0, or of 2 across and 4 down, at 2/8 to 7/8: a DCT of
// twice the size, then twice across or down), and its crop then hands the upsampler that
// component's rows at half their width: the part came out in wrong colours, up to 250 levels off.
// And its upsampler takes the first and the last column it is handed for the picture's edges: where
// colours are upsampled across, a part cropped at its own columns had wrong colours (up to 60
// levels) along its edges, so it takes a column of iMCUs more on each side there (and only there: a
// crop wider than the part costs a copy of each row).
void cropColumns(j_decompress_ptr info, int left, int right, JDIMENSION *croppedLeft, JDIMENSION *croppedWidth)
{
    *croppedLeft = 0;
    *croppedWidth = info->output_width;
    const int least = info->min_DCT_scaled_size;
    bool upsampledAcross = false;
    for (int c = 0; c < info->num_components; ++c) {
        const jpeg_component_info &component = info->comp_info[c];
        const bool across = component.h_samp_factor * component.DCT_scaled_size != info->max_h_samp_factor * least;
        const bool down = component.v_samp_factor * component.DCT_scaled_size != info->max_v_samp_factor * least;
        if (component.DCT_scaled_size != least && (across || down))
            return;
        upsampledAcross = upsampledAcross || across;
    }
    const int margin = upsampledAcross ? least * info->max_h_samp_factor : 0;
    const JDIMENSION from = JDIMENSION(std::max(0, left - margin));
    const JDIMENSION to = std::min(info->output_width, JDIMENSION(right + margin));
    if (to - from == info->output_width)
        return;
    *croppedLeft = from;
    *croppedWidth = to - from;
    jpeg_crop_scanline(info, croppedLeft, croppedWidth);
}

// The libjpeg part, kept free of C++ objects that outlive a call into libjpeg: its long jump comes
// back here. Everything it changes lives in `read`, on the heap.
bool decodeRows(JpegRead *read)
{
    j_decompress_ptr info = &read->info;
    if (setjmp(read->failed))
        return false;
    jpeg_create_decompress(info);
    info->src = &read->source;
    info->progress = &read->progress;
    // Every other segment is passed over, never kept: comments, APPn (APP0 and APP14, JFIF's and
    // Adobe's, are read by libjpeg for the colours' coding, a few bytes each).
    jpeg_set_marker_processor(info, JPEG_APP0 + 1, readApp1);
    if (read->mode == Mode::stored)
        jpeg_set_marker_processor(info, JPEG_APP0 + 2, readApp2);
    jpeg_read_header(info, TRUE);
    read->inHeader = false;
    read->header.size = QSize(int(info->image_width), int(info->image_height));
    read->header.oneScan = !jpeg_has_multiple_scans(info);
    if (!read->header.oneScan)
        read->header.coefficientBytes = JpegScanWork::coefficientBytes(*info);
    if (read->mode == Mode::header)
        return true;

    const QRect &region = read->region;
    const QSize &own = read->header.size;
    if (region.isEmpty() || !QRect(QPoint(0, 0), own).contains(region))
        return false;
    // A picture of many scans holds its coefficients whole (at most 8 bytes a pixel, CMYK at full
    // resolution), which libjpeg allocates past its memory limit only on a backing store it has not.
    info->mem->max_memory_to_use = long(std::min<qint64>(read->memoryLimitBytes, LONG_MAX));
    read->scansAtMost = JpegReader::scansAtMost(own);
    // The least of libjpeg's scales (eighths) whose region still covers the size asked, as Qt's
    // reader picks it.
    int eighths = 8;
    if (read->size != region.size()) {
        const double shrink = std::min(double(region.width()) / read->size.width(),
                                       double(region.height()) / read->size.height());
        eighths = std::clamp(int(std::ceil(8 / shrink)), 1, 8);
    }
    info->scale_num = unsigned(eighths);
    info->scale_denom = 8;
    info->out_color_space = outputSpace(info->jpeg_color_space);
    read->cmyk = info->out_color_space == JCS_CMYK;
    jpeg_start_decompress(info);

    // The region at the scale decoded, its edges widened to whole pixels.
    const qint64 scaledWidth = info->output_width;
    const qint64 scaledHeight = info->output_height;
    const int left = int(region.left() * scaledWidth / own.width());
    const int top = int(region.top() * scaledHeight / own.height());
    const int right = std::max(left + 1, int(std::min(scaledWidth, ((region.right() + 1) * scaledWidth + own.width() - 1) / own.width())));
    const int bottom = std::max(top + 1, int(std::min(scaledHeight, ((region.bottom() + 1) * scaledHeight + own.height() - 1) / own.height())));
    JDIMENSION croppedLeft = 0;
    JDIMENSION croppedWidth = 0;
    cropColumns(info, left, right, &croppedLeft, &croppedWidth);
    const bool grey = info->out_color_space == JCS_GRAYSCALE;
    read->result = QImage(right - left, bottom - top, grey ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
    if (read->result.isNull())
        return false;
    const bool straight = !read->cmyk && croppedLeft == JDIMENSION(left) && croppedWidth == JDIMENSION(right - left);
    if (!straight)
        read->row.resize(size_t(croppedWidth) * size_t(info->output_components));
    if (top > 0 && jpeg_skip_scanlines(info, JDIMENSION(top)) != JDIMENSION(top))
        return false;
    while (info->output_scanline < JDIMENSION(bottom)) {
        const int y = int(info->output_scanline) - top;
        JSAMPROW target = straight ? read->result.scanLine(y) : read->row.data();
        if (jpeg_read_scanlines(info, &target, 1) != 1)
            return false;
        if (!straight)
            settleRow(read, y, left - int(croppedLeft));
    }
    read->lastRowOut = info->output_scanline == info->output_height;
    // The rest of the file is left unread: nothing below the region is needed.
    return true;
}

// The orientation tag of an Exif segment (its TIFF header, then up to ten directories of tags),
// read as Qt's reader reads it: 1 to 8, or 0 where it has none or one Qt's reader would not take.
int orientationOf(const std::vector<JOCTET> &exif)
{
    static const JOCTET exifName[6] = {'E', 'x', 'i', 'f', 0, 0};
    if (exif.size() < 14 || std::memcmp(exif.data(), exifName, 6) != 0)
        return 0;
    const JOCTET *tiff = exif.data() + 6;
    const size_t size = exif.size() - 6;
    const bool big = tiff[0] == 'M' && tiff[1] == 'M' && tiff[2] == 0 && tiff[3] == 0x2A;
    const bool little = tiff[0] == 'I' && tiff[1] == 'I' && tiff[2] == 0x2A && tiff[3] == 0;
    if (!big && !little)
        return 0;
    const auto number = [&](size_t at, int bytes) -> qint64 {
        if (at + size_t(bytes) > size)
            return -1;
        quint32 value = 0;
        for (int i = 0; i < bytes; ++i)
            value |= quint32(tiff[at + size_t(i)]) << (8 * (big ? bytes - 1 - i : i));
        return value;
    };
    constexpr int directoriesAtMost = 10;
    qint64 directory = number(4, 4);
    for (int n = 0; n < directoriesAtMost && directory >= 8; ++n) {
        const qint64 entries = number(size_t(directory), 2);
        if (entries < 0)
            return 0;
        size_t at = size_t(directory) + 2;
        for (qint64 entry = 0; entry < entries; ++entry, at += 12) {
            const qint64 tag = number(at, 2);
            const qint64 value = number(at + 8, 2);
            if (tag < 0 || value < 0)
                return 0;
            if (tag == 0x0112) {
                if (number(at + 2, 2) != 3 || number(at + 4, 4) != 1 || value < 1 || value > 8)
                    return 0;
                return int(value);
            }
        }
        directory = number(at, 4);
    }
    return 0;
}

std::unique_ptr<JpegRead> readOf(QIODevice *device, Mode mode)
{
    PictureReadRoom::followTheQuit();
    auto read = std::make_unique<JpegRead>();
    read->device = device;
    read->mode = mode;
    read->info.err = jpeg_std_error(&read->errors);
    read->errors.error_exit = failRead;
    read->errors.emit_message = countWarning;
    read->errors.output_message = printNothing;
    read->info.client_data = read.get();
    read->source.init_source = startSource;
    read->source.fill_input_buffer = fillSource;
    read->source.skip_input_data = skipSource;
    read->source.resync_to_restart = jpeg_resync_to_restart;
    read->source.term_source = endSource;
    read->progress.progress_monitor = watchScans;
    return read;
}

// Runs the read; false when it failed or was refused.
bool run(JpegRead *read)
{
    const bool done = decodeRows(read);
    jpeg_destroy_decompress(&read->info);
    return done;
}

PictureRead decode(QIODevice *device, QRect region, QSize size, Mode mode, qint64 memoryLimitBytes)
{
    if (region.isEmpty() || size.isEmpty() || size.width() > region.width() || size.height() > region.height())
        return {};
    const std::unique_ptr<JpegRead> read = readOf(device, mode);
    read->region = region;
    read->size = size;
    read->memoryLimitBytes = memoryLimitBytes;
    if (!run(read.get()))
        return {};
    QImage result = std::move(read->result);
    read->result = QImage();
    if (result.size() != size)
        result = result.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (!read->profile.empty()) {
        result.setColorSpace(QColorSpace::fromIccProfile(
            QByteArray(reinterpret_cast<const char *>(read->profile.data()), qsizetype(read->profile.size()))));
    }
    return {std::move(result), read->lastRowOut && !read->ranOut};
}

} // namespace

namespace JpegReader {

int scansAtMost(QSize size)
{
    const qint64 pixels = std::max<qint64>(1, qint64(size.width()) * size.height());
    return int(std::max<qint64>(scanPixelsAtMost / pixels, scansAlways));
}

Header header(QIODevice *device)
{
    const std::unique_ptr<JpegRead> read = readOf(device, Mode::header);
    if (!run(read.get()))
        return {};
    read->header.orientation = orientationOf(read->exif);
    return read->header;
}

PictureRead read(QIODevice *device, QRect region, QSize size, qint64 memoryLimitBytes)
{
    return decode(device, region, size, Mode::shown, memoryLimitBytes);
}

QImage stored(QIODevice *device, QRect region, qint64 memoryLimitBytes)
{
    return decode(device, region, region.size(), Mode::stored, memoryLimitBytes).picture;
}

} // namespace JpegReader
