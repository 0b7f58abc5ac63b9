#include "picture/picture_region.h"

#include "picture/picture_limits.h"

#include <QFile>
#include <QImageReader>

#include <png.h>

#include <algorithm>
#include <climits>
#include <csetjmp>
#include <memory>
#include <optional>
#include <vector>

namespace {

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
    QSize size;
    QImage result;
    std::vector<png_byte> row;
    std::unique_ptr<RowFolder> folder;
    bool interlaced = false;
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

// The libpng part, kept free of C++ objects of its own: libpng reports errors by a long jump back
// here, past any frame in between. Everything it changes lives in `read`, on the heap.
bool decodeRows(png_structp png, png_infop info, PngRead *read)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_read_fn(png, read, readBytes);
    png_read_info(png, info);
    if (png_get_interlace_type(png, info) != PNG_INTERLACE_NONE) {
        // The passes of an interlaced picture fill every row more than once: Qt reads it whole.
        read->interlaced = true;
        return false;
    }
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    if (QRect(0, 0, int(std::min<png_uint_32>(width, INT_MAX)), int(std::min<png_uint_32>(height, INT_MAX)))
            .intersected(read->region) != read->region)
        return false;
    // Every kind of PNG as four bytes a pixel, red first.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != size_t(width) * 4)
        return false;
    read->row.resize(size_t(width) * 4);

    const int last = read->region.bottom();
    int pending = -1;
    for (int y = 0; y <= last; ++y) {
        png_read_row(png, read->row.data(), nullptr);
        if (y < read->region.top())
            continue;
        const int resultRow = read->folder->resultRow(y);
        if (pending >= 0 && resultRow != pending)
            read->folder->flush(reinterpret_cast<QRgb *>(read->result.scanLine(pending)));
        pending = resultRow;
        read->folder->add(read->row.data());
    }
    if (pending >= 0)
        read->folder->flush(reinterpret_cast<QRgb *>(read->result.scanLine(pending)));
    // The rest of the file is left unread: nothing below the region is needed.
    return true;
}

std::optional<QImage> readPng(QIODevice *device, QRect region, QSize size)
{
    auto read = std::make_unique<PngRead>();
    read->device = device;
    png_byte signature[8];
    if (device->peek(reinterpret_cast<char *>(signature), 8) != 8 || png_sig_cmp(signature, 0, 8) != 0)
        return std::nullopt;  // not a PNG
    read->region = region;
    read->size = size;
    read->result = QImage(size, QImage::Format_ARGB32_Premultiplied);
    if (read->result.isNull())
        return QImage();
    read->folder = std::make_unique<RowFolder>(region, size);

    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, failRead, ignoreWarning);
    if (!png)
        return QImage();
    png_infop info = png_create_info_struct(png);
    const bool decoded = info && decodeRows(png, info, read.get());
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    if (read->interlaced)
        return std::nullopt;
    if (!decoded)
        return QImage();
    // As Qt's own reader gives them: opaque pictures without alpha, others with straight alpha.
    if (read->folder->translucent())
        read->result.convertTo(QImage::Format_ARGB32);
    else
        read->result.reinterpretAsFormat(QImage::Format_RGB32);
    return std::move(read->result);
}

// Formats without row access: Qt cuts (JPEG: decodes only the part) and shrinks.
QImage readWithQt(QIODevice *device, QRect region, QSize size)
{
    QImageReader reader(device);
    const QSize whole = reader.size();
    if (whole.isValid() && region != QRect(QPoint(), whole))
        reader.setClipRect(region);
    if (size != region.size())
        reader.setScaledSize(size);
    QImage picture = reader.read();
    if (picture.isNull())
        return {};
    if (picture.size() != size)
        picture = picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return picture;
}

} // namespace

namespace PictureRegion {

QSize sizeOf(const QString &path)
{
    return QImageReader(path).size();
}

QImage read(const QString &path, QRect region, QSize size)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return read(&file, region, size);
}

QImage read(QIODevice *device, QRect region, QSize size)
{
    const qint64 start = device->pos();
    const QSize whole = QImageReader(device).size();
    if (!whole.isValid() || !device->seek(start))
        return {};
    region = region.intersected(QRect(QPoint(), whole));
    if (region.isEmpty())
        return {};
    if (size.isEmpty() || size.width() > region.width() || size.height() > region.height())
        size = region.size();
    const qint64 limit = qint64(PictureLimits::decodeLimitMb()) * 1024 * 1024;
    if (qint64(size.width()) * size.height() * 4 > limit)
        return {};
    if (const std::optional<QImage> png = readPng(device, region, size))
        return *png;
    if (!device->seek(start))
        return {};
    return readWithQt(device, region, size);
}

} // namespace PictureRegion
