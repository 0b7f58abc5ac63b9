#include "picture/png_reader.h"

#include <QColorSpace>
#include <QIODevice>

#include <png.h>

#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// What one chunk libpng keeps may take (a palette, a transparency table: a few hundred bytes).
constexpr png_alloc_size_t chunkLimitBytes = 64 * 1024;
// The same where the colour profile is kept: a display's profile takes a few KB, one with large
// lookup tables some hundreds.
constexpr png_alloc_size_t profileLimitBytes = 1024 * 1024;
// What libpng takes of the compressed pixels at a time.
constexpr qint64 compressedBufferBytes = 1024;

// Sums of the premultiplied channels (64 bits: a result pixel may cover a whole 8192 px picture) of the source pixels that fall into one result row.
class RowFolder {
public:
    RowFolder(QRect region, QSize size)
        : m_region(region)
        , m_size(size)
        , m_sums(static_cast<size_t>(size.width()) * 4, 0)
        , m_counts(static_cast<size_t>(size.width()), 0)
    {
        // The result column of each source column of the region.
        m_column.resize(static_cast<size_t>(region.width()));
        for (int x = 0; x < region.width(); ++x)
            m_column[static_cast<size_t>(x)] = static_cast<int>(qint64(x) * size.width() / region.width());
    }

    int resultRow(int sourceRow) const
    {
        return static_cast<int>(qint64(sourceRow - m_region.top()) * m_size.height() / m_region.height());
    }

    // `rgba`: the region's part of one source row, four bytes a pixel (red, green, blue, alpha).
    void add(const png_byte *rgba)
    {
        const png_byte *pixel = rgba;
        for (int x = 0; x < m_region.width(); ++x, pixel += 4) {
            const size_t column = static_cast<size_t>(m_column[static_cast<size_t>(x)]);
            const quint64 alpha = pixel[3];
            quint64 *sum = &m_sums[column * 4];
            sum[0] += pixel[0] * alpha;
            sum[1] += pixel[1] * alpha;
            sum[2] += pixel[2] * alpha;
            sum[3] += alpha * 255;
            ++m_counts[column];
        }
    }

    // Writes the averages into `line` (premultiplied ARGB) and starts the next row.
    void flush(QRgb *line)
    {
        for (size_t column = 0; column < m_counts.size(); ++column) {
            const quint64 n = std::max<quint64>(m_counts[column], 1) * 255;
            const quint64 *sum = &m_sums[column * 4];
            const int alpha = int((sum[3] + n / 2) / n);
            m_translucent = m_translucent || alpha != 255;
            line[column] = qRgba(int((sum[0] + n / 2) / n), int((sum[1] + n / 2) / n), int((sum[2] + n / 2) / n), alpha);
        }
        std::fill(m_sums.begin(), m_sums.end(), 0);
        std::fill(m_counts.begin(), m_counts.end(), 0);
    }

    bool translucent() const { return m_translucent; }

private:
    QRect m_region;
    QSize m_size;
    bool m_translucent = false;
    std::vector<int> m_column;
    std::vector<quint64> m_sums;
    std::vector<quint64> m_counts;
};

struct PngRead {
    QIODevice *device = nullptr;
    // Where the file ends, on a device that knows (-1 on one that does not).
    qint64 end = -1;
    QRect region;
    QSize size;
    // As stored: the profile, and 16 bits a channel within deepLimitBytes.
    bool stored = false;
    qint64 deepLimitBytes = 0;

    QImage result;
    // Shrunk: each row folded into the result; for an interlaced picture once the last pass has
    // filled it, in `unfolded`, the region at its own size.
    std::unique_ptr<RowFolder> folder;
    QImage unfolded;
    // Where the region's rows are decoded at their own size (the result's or unfolded's bits), and
    // how far apart; none where each row is folded as it comes.
    uchar *target = nullptr;
    qsizetype targetStride = 0;
    // One row of the picture's width, where the region is narrower or each row is folded.
    std::vector<png_byte> row;
    int pixelBytes = 4;
    bool interlaced = false;
    bool deep = false;
    // A palette picture at its own size keeps its palette: a byte a pixel, as Qt's reader gives it.
    bool indexed = false;
    QList<QRgb> palette;
    bool mayBeTranslucent = false;
    QByteArray profile;
    bool sRgb = false;

    // Rows of pixels the compressed stream holds (an interlaced picture's passes each count
    // theirs), and how many of them libpng has decoded.
    qint64 rowsInStream = -1;
    qint64 rowsDecoded = 0;
    // The source row libpng is decoding, and the result row the folding is filling.
    int inHand = -1;
    int pending = -1;

    bool everyRowDecoded() const { return rowsDecoded == rowsInStream; }
};

void readBytes(png_structp png, png_bytep data, size_t length)
{
    auto *read = static_cast<PngRead *>(png_get_io_ptr(png));
    // Past the last row libpng inflates what is left of the compressed stream to its end, which a
    // hostile file makes gigabytes of zeros: every pixel is out, so nothing more is read.
    if (read->everyRowDecoded())
        png_error(png, "every row is decoded");
    if (read->device->read(reinterpret_cast<char *>(data), qint64(length)) != qint64(length))
        png_error(png, "the file ended early");
    // libpng takes the compressed pixels a buffer at a time and fails the whole buffer when the
    // file ends inside it, rows it had whole included: near the end it is asked for no more than
    // the file has, so that a file cut short still gives every row it holds.
    if (read->end >= 0) {
        const qint64 left = read->end - read->device->pos();
        png_set_compression_buffer_size(png, size_t(std::clamp<qint64>(left, 1, compressedBufferBytes)));
    }
}

void ignoreWarning(png_structp, png_const_charp) {}

void failRead(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

// libpng's last step on each row it decodes (of each pass), before the row is handed out.
void decodedRow(png_structp png, png_row_infop, png_bytep)
{
    ++static_cast<PngRead *>(png_get_io_ptr(png))->rowsDecoded;
}

// The colour profile the PNG names, for a picture read as stored.
void keepProfile(png_structp png, png_infop info, PngRead *read)
{
    png_charp name = nullptr;
    int compression = 0;
    png_bytep profile = nullptr;
    png_uint_32 length = 0;
    if (png_get_iCCP(png, info, &name, &compression, &profile, &length) != 0 && profile && length > 0)
        read->profile = QByteArray(reinterpret_cast<const char *>(profile), qsizetype(length));
    else
        read->sRgb = png_get_valid(png, info, PNG_INFO_sRGB) != 0;
}

// Folds source row `y` (the region's part of it) into the result, writing out the result row
// before it once it is whole.
void fold(PngRead *read, int y, const png_byte *row)
{
    const int resultRow = read->folder->resultRow(y);
    if (read->pending >= 0 && resultRow != read->pending)
        read->folder->flush(reinterpret_cast<QRgb *>(read->result.scanLine(read->pending)));
    read->pending = resultRow;
    read->folder->add(row);
}

// Where libpng puts source row `y`, in the region or not, the next it gives (of the current pass).
png_bytep rowFor(PngRead *read, int y)
{
    const QRect &region = read->region;
    if (y < region.top() || y > region.bottom())
        return nullptr;
    if (!read->row.empty()) {
        // A pass fills only its own pixels: the row takes the earlier passes' first.
        if (read->interlaced) {
            std::memcpy(read->row.data() + size_t(region.left()) * size_t(read->pixelBytes),
                        read->target + read->targetStride * (y - region.top()),
                        size_t(region.width()) * size_t(read->pixelBytes));
        }
        return read->row.data();
    }
    return read->target + read->targetStride * (y - region.top());
}

// Takes source row `y` where it goes once libpng has put it where rowFor() said.
void settleRow(PngRead *read, int y)
{
    const QRect &region = read->region;
    if (y < region.top() || y > region.bottom() || read->row.empty())
        return;
    const png_byte *part = read->row.data() + size_t(region.left()) * size_t(read->pixelBytes);
    if (read->target) {
        std::memcpy(read->target + read->targetStride * (y - region.top()), part,
                    size_t(region.width()) * size_t(read->pixelBytes));
    } else {
        fold(read, y, part);
    }
}

// Makes what the rows are decoded into; false when it cannot be had.
bool allocate(PngRead *read, png_uint_32 width)
{
    const QRect &region = read->region;
    QImage *target = &read->result;
    if (read->size != region.size()) {
        read->result = QImage(read->size, QImage::Format_ARGB32_Premultiplied);
        read->folder = std::make_unique<RowFolder>(region, read->size);
        if (read->interlaced) {
            read->unfolded = QImage(region.size(), QImage::Format_RGBA8888);
            target = &read->unfolded;
        } else {
            target = nullptr;
        }
    } else if (read->indexed) {
        read->result = QImage(region.size(), QImage::Format_Indexed8);
        read->result.setColorTable(read->palette);
    } else {
        read->result = QImage(region.size(), read->deep ? QImage::Format_RGBA64 : QImage::Format_ARGB32);
    }
    if (read->result.isNull() || (target && target->isNull()))
        return false;
    if (!target || png_uint_32(region.width()) != width)
        read->row.resize(size_t(width) * size_t(read->pixelBytes));
    if (target) {
        // An interlaced picture's rows go back into a row of the picture's width for each pass:
        // none of it is left unset.
        if (read->interlaced && !read->row.empty())
            target->fill(0);
        read->target = target->bits();
        read->targetStride = target->bytesPerLine();
    }
    return true;
}

// Whether every pixel of `picture` (ARGB32 or RGBA64) is opaque.
bool opaque(const QImage &picture)
{
    for (int y = 0; y < picture.height(); ++y) {
        if (picture.depth() == 64) {
            const auto *line = reinterpret_cast<const QRgba64 *>(picture.constScanLine(y));
            if (!std::all_of(line, line + picture.width(), [](QRgba64 pixel) { return pixel.isOpaque(); }))
                return false;
        } else {
            const auto *line = reinterpret_cast<const QRgb *>(picture.constScanLine(y));
            if (!std::all_of(line, line + picture.width(), [](QRgb pixel) { return qAlpha(pixel) == 255; }))
                return false;
        }
    }
    return true;
}

// The palette of a palette PNG, with the transparency of its entries, for a picture kept indexed.
// It takes all 256 entries: an index past the PNG's own palette is opaque black, as libpng expands it.
void keepPalette(png_structp png, png_infop info, PngRead *read)
{
    png_colorp colours = nullptr;
    int count = 0;
    if (png_get_PLTE(png, info, &colours, &count) == 0)
        count = 0;
    png_bytep alphas = nullptr;
    int alphaCount = 0;
    if (png_get_tRNS(png, info, &alphas, &alphaCount, nullptr) == 0)
        alphaCount = 0;
    read->palette.fill(qRgb(0, 0, 0), 256);
    for (int i = 0; i < std::min(count, 256); ++i) {
        const int alpha = i < alphaCount && alphas ? alphas[i] : 255;
        read->palette[i] = qRgba(colours[i].red, colours[i].green, colours[i].blue, alpha);
    }
}

// Every kind of PNG but a palette kept indexed as four channels: at the picture's own size in the
// result's layout (Qt's ARGB32, or RGBA64), shrunk in red, green, blue and alpha bytes for the
// folding.
void asFourChannels(png_structp png, PngRead *read)
{
    const bool argb = read->size == read->region.size() && !read->deep;
    png_set_expand(png);
    // 16 bits a channel to 8 rounded as Qt rounds them (x / 257).
    if (!read->deep)
        png_set_scale_16(png);
    png_set_gray_to_rgb(png);
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    png_set_add_alpha(png, 0xFFFF, PNG_FILLER_AFTER);
    if (argb)
        png_set_bgr(png);
    if (read->deep)
        png_set_swap(png);
#else
    png_set_add_alpha(png, 0xFFFF, argb ? PNG_FILLER_BEFORE : PNG_FILLER_AFTER);
    if (argb)
        png_set_swap_alpha(png);
#endif
    read->pixelBytes = read->deep ? 8 : 4;
}

// The libpng part, kept free of C++ objects of its own: libpng reports errors by a long jump back
// here, past any frame in between. Everything it changes lives in `read`, on the heap.
bool decodeRows(png_structp png, png_infop info, PngRead *read)
{
    // libpng's long jump also ends the read once every row is decoded (readBytes): the last row
    // is out by then, in the middle of the call that decoded it.
    if (setjmp(png_jmpbuf(png))) {
        if (!read->everyRowDecoded())
            return false;
        if (read->inHand >= 0)
            settleRow(read, read->inHand);
        return true;
    }
    png_set_read_fn(png, read, readBytes);
    // Every chunk but the header, palette, transparency and pixels is passed over, read only for
    // its checksum: text (which may inflate to 8 MB a chunk, a thousand chunks a file), metadata,
    // and the colour profile unless the picture is read as stored.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    if (read->stored) {
        static const png_byte profiles[] = {'i', 'C', 'C', 'P', '\0', 's', 'R', 'G', 'B', '\0'};
        png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_AS_DEFAULT, profiles, 2);
    }
    png_set_chunk_malloc_max(png, read->stored ? profileLimitBytes : chunkLimitBytes);
    // The pixels' own checksum costs a tenth of the read of a large picture, and is met only after
    // the last row: a damaged picture shows as it decodes, as a download cut short would.
    png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
    // The compressed pixels are taken 1 KB at a time (8 KB by default): once the last row is out,
    // what was taken with it is still inflated, a thousandfold where a hostile file has zeros.
    png_set_compression_buffer_size(png, compressedBufferBytes);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    const QRect &region = read->region;
    if (QRect(0, 0, int(std::min<png_uint_32>(width, INT_MAX)), int(std::min<png_uint_32>(height, INT_MAX)))
            .intersected(region) != region)
        return false;
    read->interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
    const int depth = png_get_bit_depth(png, info);
    read->mayBeTranslucent =
        (png_get_color_type(png, info) & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    read->deep = read->stored && depth == 16 && qint64(region.width()) * region.height() * 8 <= read->deepLimitBytes;
    if (read->stored)
        keepProfile(png, info, read);
    read->rowsInStream = height;
    if (read->interlaced) {
        read->rowsInStream = 0;
        for (int pass = 0; pass < 7; ++pass) {
            if (PNG_PASS_COLS(width, pass) > 0)
                read->rowsInStream += PNG_PASS_ROWS(height, pass);
        }
    }

    read->indexed = png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE && read->size == region.size();
    if (read->indexed) {
        keepPalette(png, info, read);
        png_set_packing(png);
        read->pixelBytes = 1;
    } else {
        asFourChannels(png, read);
    }
    png_set_read_user_transform_fn(png, decodedRow);
    const int passes = read->interlaced ? png_set_interlace_handling(png) : 1;
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != size_t(width) * size_t(read->pixelBytes) || !allocate(read, width))
        return false;

    for (int pass = 0; pass < passes; ++pass) {
        // The last pass leaves each row it reaches whole: the rows below the region are not needed.
        const int last = pass == passes - 1 ? region.bottom() : int(height) - 1;
        for (int y = 0; y <= last; ++y) {
            read->inHand = y;
            png_read_row(png, rowFor(read, y), nullptr);
            settleRow(read, y);
        }
    }
    read->inHand = -1;
    // The rest of the file is left unread: nothing below the region is needed.
    return true;
}

// The PNG's pixels as read() and stored() give them; `stored` for the latter.
PictureRead decode(QIODevice *device, QRect region, QSize size, bool stored, qint64 deepLimitBytes)
{
    png_byte signature[8];
    if (region.isEmpty() || size.isEmpty() || device->peek(reinterpret_cast<char *>(signature), 8) != 8
        || png_sig_cmp(signature, 0, 8) != 0)
        return {};
    auto read = std::make_unique<PngRead>();
    read->device = device;
    if (!device->isSequential())
        read->end = device->size();
    read->region = region;
    read->size = size;
    read->stored = stored;
    read->deepLimitBytes = deepLimitBytes;

    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, failRead, ignoreWarning);
    if (!png)
        return {};
    png_infop info = png_create_info_struct(png);
    const bool decoded = info && decodeRows(png, info, read.get());
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    if (!decoded)
        return {};
    const bool whole = read->everyRowDecoded();
    QImage &result = read->result;
    if (read->folder) {
        for (int y = 0; y < read->unfolded.height(); ++y)
            fold(read.get(), region.top() + y, read->unfolded.constScanLine(y));
        if (read->pending >= 0)
            read->folder->flush(reinterpret_cast<QRgb *>(result.scanLine(read->pending)));
        // As Qt's own reader gives them: opaque pictures without alpha, others with straight alpha.
        if (read->folder->translucent())
            result.convertTo(QImage::Format_ARGB32);
        else
            result.reinterpretAsFormat(QImage::Format_RGB32);
        return {std::move(result), whole};
    }
    if (!read->indexed && (!read->mayBeTranslucent || opaque(result)))
        result.reinterpretAsFormat(read->deep ? QImage::Format_RGBX64 : QImage::Format_RGB32);
    if (!read->profile.isEmpty())
        result.setColorSpace(QColorSpace::fromIccProfile(read->profile));
    else if (read->sRgb)
        result.setColorSpace(QColorSpace::SRgb);
    return {std::move(result), whole};
}

} // namespace

namespace PngReader {

PictureRead read(QIODevice *device, QRect region, QSize size)
{
    return decode(device, region, size, false, 0);
}

QImage stored(QIODevice *device, QRect region, qint64 deepLimitBytes)
{
    return decode(device, region, region.size(), true, deepLimitBytes).picture;
}

} // namespace PngReader
