#include "picture/png_reader.h"

#include <QIODevice>

#include <png.h>

#include <algorithm>
#include <climits>
#include <csetjmp>
#include <memory>
#include <new>
#include <vector>

namespace {

// What one chunk libpng keeps may take (a palette, a transparency table: a few hundred bytes).
constexpr png_alloc_size_t chunkLimitBytes = 64 * 1024;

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

    // `rgba`: one source row, four bytes a pixel (red, green, blue, alpha).
    void add(const png_byte *rgba)
    {
        const png_byte *pixel = rgba + static_cast<size_t>(m_region.left()) * 4;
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
    QRect region;
    QImage result;
    std::unique_ptr<RowFolder> folder;
    // One row of a picture without interlacing.
    std::vector<png_byte> row;
    // Every row of an interlaced one; allocated without throwing: it may take hundreds of MB.
    std::unique_ptr<png_byte[]> rows;
    std::vector<png_bytep> rowStarts;
    int pending = -1;
};

void readBytes(png_structp png, png_bytep data, size_t length)
{
    auto *read = static_cast<PngRead *>(png_get_io_ptr(png));
    if (read->device->read(reinterpret_cast<char *>(data), qint64(length)) != qint64(length))
        png_error(png, "the file ended early");
}

void ignoreWarning(png_structp, png_const_charp) {}

void failRead(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

// Folds source row `y` into the result, writing out the result row before it once it is whole.
void fold(PngRead *read, int y, const png_byte *row)
{
    if (y < read->region.top() || y > read->region.bottom())
        return;
    const int resultRow = read->folder->resultRow(y);
    if (read->pending >= 0 && resultRow != read->pending)
        read->folder->flush(reinterpret_cast<QRgb *>(read->result.scanLine(read->pending)));
    read->pending = resultRow;
    read->folder->add(row);
}

// The libpng part, kept free of C++ objects of its own: libpng reports errors by a long jump back
// here, past any frame in between. Everything it changes lives in `read`, on the heap.
bool decodeRows(png_structp png, png_infop info, PngRead *read)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_read_fn(png, read, readBytes);
    // Every chunk but the header, palette, transparency and pixels is passed over, read only for
    // its checksum: text (which may inflate to 8 MB a chunk, a thousand chunks a file), colour
    // profiles, metadata. The result takes the stored colours as they are, as Qt's reader does.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_set_chunk_malloc_max(png, chunkLimitBytes);
    // The pixels' own checksum costs a tenth of the read of a large picture, and is met only after
    // the last row: a damaged picture shows as it decodes, as a download cut short would.
    png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    if (QRect(0, 0, int(std::min<png_uint_32>(width, INT_MAX)), int(std::min<png_uint_32>(height, INT_MAX)))
            .intersected(read->region) != read->region)
        return false;
    const bool interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
    // Every kind of PNG as four bytes a pixel, red first.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    if (interlaced)
        png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const size_t rowBytes = size_t(width) * 4;
    if (png_get_rowbytes(png, info) != rowBytes)
        return false;

    if (interlaced) {
        // The passes fill each row more than once: every row is held until the last. The caller
        // bounded the whole picture.
        read->rows.reset(new (std::nothrow) png_byte[rowBytes * height]);
        if (!read->rows)
            return false;
        read->rowStarts.resize(height);
        for (png_uint_32 y = 0; y < height; ++y)
            read->rowStarts[y] = read->rows.get() + rowBytes * y;
        png_read_image(png, read->rowStarts.data());
        for (int y = read->region.top(); y <= read->region.bottom(); ++y)
            fold(read, y, read->rowStarts[size_t(y)]);
    } else {
        read->row.resize(rowBytes);
        for (int y = 0; y <= read->region.bottom(); ++y) {
            png_read_row(png, read->row.data(), nullptr);
            fold(read, y, read->row.data());
        }
    }
    if (read->pending >= 0)
        read->folder->flush(reinterpret_cast<QRgb *>(read->result.scanLine(read->pending)));
    // The rest of the file is left unread: nothing below the region is needed.
    return true;
}

} // namespace

namespace PngReader {

QImage read(QIODevice *device, QRect region, QSize size)
{
    png_byte signature[8];
    if (region.isEmpty() || size.isEmpty() || device->peek(reinterpret_cast<char *>(signature), 8) != 8
        || png_sig_cmp(signature, 0, 8) != 0)
        return {};
    auto read = std::make_unique<PngRead>();
    read->device = device;
    read->region = region;
    read->result = QImage(size, QImage::Format_ARGB32_Premultiplied);
    if (read->result.isNull())
        return {};
    read->folder = std::make_unique<RowFolder>(region, size);

    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, failRead, ignoreWarning);
    if (!png)
        return {};
    png_infop info = png_create_info_struct(png);
    const bool decoded = info && decodeRows(png, info, read.get());
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    if (!decoded)
        return {};
    // As Qt's own reader gives them: opaque pictures without alpha, others with straight alpha.
    if (read->folder->translucent())
        read->result.convertTo(QImage::Format_ARGB32);
    else
        read->result.reinterpretAsFormat(QImage::Format_RGB32);
    return std::move(read->result);
}

} // namespace PngReader
