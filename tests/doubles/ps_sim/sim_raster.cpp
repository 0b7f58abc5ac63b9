/*
 * Holds pixels as separate grey QImages, one for each channel plus an optional one for alpha, and
 * does its blending and mode conversion on fractions from 0 to 1. byDepth() picks the sample type
 * from m_bits, row() gives typed access to a scan line, and quantize() turns results back into
 * samples. blend() and fill() change the raster in place and share the per-pixel formula in
 * over(), while the conversions return a new raster. Copies are cheap because QImage shares its
 * data until it is written to. A null m_alpha means opaque, so hasAlpha() has to be tested before
 * that plane is read.
 */
#include "sim_raster.h"

#include <algorithm>
#include <cmath>

namespace {

QImage::Format planeFormat(int bits)
{
    return bits == 8 ? QImage::Format_Grayscale8 : QImage::Format_Grayscale16;
}

template<typename T>
constexpr double full()
{
    return sizeof(T) == 1 ? 255.0 : 65535.0;
}

// scanLine() first detaches an image that shares its data, so writing through this pointer leaves
// other rasters holding the same plane unchanged. The const overload uses constScanLine(), which
// makes no such copy.
template<typename T>
T *row(QImage &image, int y)
{
    return reinterpret_cast<T *>(image.scanLine(y));
}

template<typename T>
const T *row(const QImage &image, int y)
{
    return reinterpret_cast<const T *>(image.constScanLine(y));
}

// Clamps before scaling, because converting a double outside the range of T is undefined, and adds
// a half so that the cast rounds instead of truncating: 0.5 at 8 bits is 127.5 + 0.5 = 128.
template<typename T>
T quantize(double fraction)
{
    return T(std::clamp(fraction, 0.0, 1.0) * full<T>() + 0.5);
}

QImage newPlane(QSize size, int bits, int fill)
{
    QImage image(size, planeFormat(bits));
    image.fill(fill);
    return image;
}

// The colour and alpha planes of one row, read as fractions.
template<typename T>
struct Rows {
    std::vector<const T *> colour;
    const T *alpha = nullptr;
};

// Runs `body` with the sample type of planes `bits` deep.
template<typename Body>
void byDepth(int bits, Body &&body)
{
    // The argument's value is ignored; the generic lambdas passed in recover the sample type from
    // it with decltype.
    if (bits == 8)
        body(quint8());
    else
        body(quint16());
}

// Normal blending of one pixel: `source` (fractions per channel) at opacity `sa` over pixel `x`.
template<typename T>
void over(const std::vector<T *> &out, T *outAlpha, int x, const double *source, double sa)
{
    // A target without an alpha plane counts as opaque, so oa comes out as 1. Otherwise the colour
    // is weighted by both opacities and divided by the combined one: sa 0.5 over da 0.5 gives oa
    // 0.75, and white over black becomes 0.5 / 0.75, about 0.67. sa must be above 0, since with da
    // at 0 as well this would divide 0 by 0.
    const double da = outAlpha ? outAlpha[x] / full<T>() : 1.0;
    const double oa = sa + da * (1.0 - sa);
    for (std::size_t c = 0; c < out.size(); ++c) {
        const double d = out[c][x] / full<T>();
        out[c][x] = quantize<T>((source[c] * sa + d * da * (1.0 - sa)) / oa);
    }
    if (outAlpha)
        outAlpha[x] = quantize<T>(oa);
}

template<typename T>
Rows<T> rowsOf(const SimRaster &raster, int y)
{
    // The pointers lead into the raster's own planes, so they hold only while those planes live
    // and are not replaced.
    Rows<T> rows;
    for (int c = 0; c < raster.channelCount(); ++c)
        rows.colour.push_back(row<T>(raster.plane(c), y));
    if (raster.hasAlpha())
        rows.alpha = row<T>(raster.alpha(), y);
    return rows;
}

} // namespace

SimRaster::SimRaster(QSize size, SimColorMode mode, int bits, bool withAlpha)
    : m_size(size)
    , m_mode(mode)
    , m_bits(bits == 8 ? 8 : 16)
{
    // m_bits is already 8 or 16 here; a requested depth of 32 is stored as 16.
    for (int c = 0; c < SimColor::channelCount(mode); ++c)
        m_planes.push_back(newPlane(size, m_bits, 0));
    if (withAlpha)
        m_alpha = newPlane(size, m_bits, 0);
}

SimRaster SimRaster::fromImage(const QImage &image, SimColorMode mode, int bits)
{
    // The planes are filled as RGB first, and another mode is reached at the end through
    // withMode(). The alpha plane follows the image format, so a format with alpha yields one even
    // when its pixels are fully opaque.
    SimRaster raster(image.size(), SimColorMode::rgb, bits, image.hasAlphaChannel());
    if (raster.m_bits == 8) {
        // Neither format is premultiplied, so a half transparent pure red pixel keeps red at 255
        // beside its alpha. Both share the QRgb layout read below.
        const QImage source = image.convertToFormat(raster.hasAlpha() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y) {
            const auto *in = reinterpret_cast<const QRgb *>(source.constScanLine(y));
            quint8 *r = row<quint8>(raster.m_planes[0], y), *g = row<quint8>(raster.m_planes[1], y),
                   *b = row<quint8>(raster.m_planes[2], y);
            quint8 *a = raster.hasAlpha() ? row<quint8>(raster.m_alpha, y) : nullptr;
            for (int x = 0; x < image.width(); ++x) {
                r[x] = quint8(qRed(in[x]));
                g[x] = quint8(qGreen(in[x]));
                b[x] = quint8(qBlue(in[x]));
                if (a)
                    a[x] = quint8(qAlpha(in[x]));
            }
        }
    } else {
        // One format serves both cases: for an image without alpha the conversion fills in full
        // alpha, which is not read because a stays null.
        const QImage source = image.convertToFormat(QImage::Format_RGBA64);
        for (int y = 0; y < image.height(); ++y) {
            const auto *in = reinterpret_cast<const QRgba64 *>(source.constScanLine(y));
            quint16 *r = row<quint16>(raster.m_planes[0], y), *g = row<quint16>(raster.m_planes[1], y),
                    *b = row<quint16>(raster.m_planes[2], y);
            quint16 *a = raster.hasAlpha() ? row<quint16>(raster.m_alpha, y) : nullptr;
            for (int x = 0; x < image.width(); ++x) {
                r[x] = in[x].red();
                g[x] = in[x].green();
                b[x] = in[x].blue();
                if (a)
                    a[x] = in[x].alpha();
            }
        }
    }
    return mode == SimColorMode::rgb ? raster : raster.withMode(mode);
}

// The point must lie inside the raster, as its coordinates index the scan lines directly.
std::vector<double> SimRaster::colorAt(QPoint at) const
{
    std::vector<double> color;
    for (const QImage &p : m_planes)
        color.push_back(m_bits == 8 ? row<quint8>(p, at.y())[at.x()] / 255.0 : row<quint16>(p, at.y())[at.x()] / 65535.0);
    return color;
}

double SimRaster::alphaAt(QPoint at) const
{
    if (!hasAlpha())
        return 1.0;
    return m_bits == 8 ? row<quint8>(m_alpha, at.y())[at.x()] / 255.0 : row<quint16>(m_alpha, at.y())[at.x()] / 65535.0;
}

SimRaster SimRaster::copied(QRect area) const
{
    // An opaque raster gets an alpha plane before it is copied past its edge, since otherwise the
    // padding would count as opaque. An area starting at x = -10 then begins with ten columns of
    // alpha 0. The const reference keeps the temporary from withAlpha() alive to the end of the
    // method.
    const bool inside = QRect(QPoint(0, 0), m_size).contains(area);
    const SimRaster &source = inside || hasAlpha() ? *this : withAlpha();
    SimRaster out;
    out.m_size = area.size();
    out.m_mode = m_mode;
    out.m_bits = m_bits;
    // QImage::copy fills what lies outside the image with 0: no ink, and no alpha.
    for (const QImage &p : source.m_planes)
        out.m_planes.push_back(p.copy(area));
    if (source.hasAlpha())
        out.m_alpha = source.m_alpha.copy(area);
    return out;
}

SimRaster SimRaster::scaled(QSize size) const
{
    SimRaster out;
    out.m_size = size;
    out.m_mode = m_mode;
    out.m_bits = m_bits;
    // Each plane is resampled on its own, and convertToFormat() restores the sample layout that
    // row() relies on, whatever format the smooth scaler returned.
    for (const QImage &p : m_planes)
        out.m_planes.push_back(p.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(planeFormat(m_bits)));
    if (hasAlpha())
        out.m_alpha = m_alpha.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(planeFormat(m_bits));
    return out;
}

SimRaster SimRaster::translated(int dx, int dy) const
{
    // The offset is negated because the copied area moves against the pixels: dx = 5 copies from x
    // = -5, so column 0 lands in column 5 and the first five columns come out transparent.
    return copied(QRect(QPoint(-dx, -dy), m_size));
}

SimRaster SimRaster::withBits(int bits) const
{
    // Normalised as in the constructor, so asking a 16-bit raster for 32 returns it unchanged.
    bits = bits == 8 ? 8 : 16;
    if (bits == m_bits)
        return *this;
    SimRaster out;
    out.m_size = m_size;
    out.m_mode = m_mode;
    out.m_bits = bits;
    // Multiplying by 257 maps 255 exactly to 65535, and adding 128 before dividing by 257 rounds
    // to the nearest step. Going from 8 to 16 bits and back therefore loses nothing: 200 becomes
    // 51400, and 51528 / 257 is 200 again.
    auto convert = [&](const QImage &from) {
        QImage to = newPlane(m_size, bits, 0);
        for (int y = 0; y < m_size.height(); ++y) {
            if (bits == 16) {
                const quint8 *in = row<quint8>(from, y);
                quint16 *o = row<quint16>(to, y);
                for (int x = 0; x < m_size.width(); ++x)
                    o[x] = quint16(in[x] * 257);
            } else {
                const quint16 *in = row<quint16>(from, y);
                quint8 *o = row<quint8>(to, y);
                for (int x = 0; x < m_size.width(); ++x)
                    o[x] = quint8((in[x] + 128) / 257);
            }
        }
        return to;
    };
    for (const QImage &p : m_planes)
        out.m_planes.push_back(convert(p));
    if (hasAlpha())
        out.m_alpha = convert(m_alpha);
    return out;
}

SimRaster SimRaster::withMode(SimColorMode mode) const
{
    if (mode == m_mode)
        return *this;
    // Built without alpha because the existing plane is taken over as it is; opacity does not
    // depend on the colour mode.
    SimRaster out(m_size, mode, m_bits, false);
    out.m_alpha = m_alpha;
    const int from = channelCount();
    const int to = out.channelCount();
    byDepth(m_bits, [&](auto zero) {
        using T = decltype(zero);
        double in[4] = {0, 0, 0, 0};
        double rgb[3];
        for (int y = 0; y < m_size.height(); ++y) {
            const Rows<T> rows = rowsOf<T>(*this, y);
            std::vector<T *> outRows;
            for (int c = 0; c < to; ++c)
                outRows.push_back(row<T>(out.m_planes[std::size_t(c)], y));
            for (int x = 0; x < m_size.width(); ++x) {
                for (int c = 0; c < from; ++c)
                    in[c] = rows.colour[std::size_t(c)][x] / full<T>();
                // Conversions go through RGB, so a mode needs only one step to it and one from it.
                SimColor::toRgb(m_mode, in, rgb);
                double converted[4];
                SimColor::fromRgb(mode, rgb, converted);
                for (int c = 0; c < to; ++c)
                    outRows[std::size_t(c)][x] = quantize<T>(converted[c]);
            }
        }
    });
    return out;
}

SimRaster SimRaster::withAlpha() const
{
    if (hasAlpha())
        return *this;
    // The colour planes stay shared with this raster. Only the alpha plane is new, and it starts
    // at full opacity, unlike the zero alpha the constructor gives.
    SimRaster out = *this;
    out.m_alpha = newPlane(m_size, m_bits, m_bits == 8 ? 0xff : 0xffff);
    return out;
}

SimRaster SimRaster::flattened(const std::vector<double> &background) const
{
    // Nothing of the background shows through opaque pixels: they are kept as they are, without
    // a new picture to blend them onto (a document of the largest size holds 256 MB of them).
    if (isOpaque()) {
        SimRaster opaque = *this;
        opaque.m_alpha = QImage();
        return opaque;
    }
    // The base has no alpha plane, so blend() treats it as opaque and the result stays opaque.
    // background needs a value for each channel, as it is indexed without padding.
    SimRaster base(m_size, m_mode, m_bits, false);
    for (int c = 0; c < channelCount(); ++c)
        base.m_planes[std::size_t(c)].fill(m_bits == 8 ? int(quantize<quint8>(background[std::size_t(c)]))
                                                       : int(quantize<quint16>(background[std::size_t(c)])));
    base.blend(*this, 1.0, QImage());
    return base;
}

bool SimRaster::isOpaque() const
{
    if (!hasAlpha())
        return true;
    // The flag ends the row loop as soon as one row holds an alpha below the maximum.
    bool opaque = true;
    byDepth(m_bits, [&](auto zero) {
        using T = decltype(zero);
        const T *alpha = nullptr;
        for (int y = 0; y < m_size.height() && opaque; ++y) {
            alpha = row<T>(m_alpha, y);
            opaque = std::all_of(alpha, alpha + m_size.width(), [](T a) { return a == T(full<T>()); });
        }
    });
    return opaque;
}

void SimRaster::blend(const SimRaster &top, double opacity, const QImage &mask)
{
    // Here the pixel loop would copy each sample of top unchanged, so its planes are taken over
    // whole and stay shared until one side writes.
    if (opacity >= 1.0 && mask.isNull() && !top.hasAlpha()) {
        m_planes = top.m_planes;
        if (hasAlpha())
            m_alpha.fill(m_bits == 8 ? 0xff : 0xffff);
        return;
    }
    // Rows of top are read with this raster's sample type, width and channel count, which is why
    // both have to match.
    byDepth(m_bits, [&](auto zero) {
        using T = decltype(zero);
        const int channels = channelCount();
        for (int y = 0; y < m_size.height(); ++y) {
            const Rows<T> in = rowsOf<T>(top, y);
            std::vector<T *> out;
            for (int c = 0; c < channels; ++c)
                out.push_back(row<T>(m_planes[std::size_t(c)], y));
            T *outAlpha = hasAlpha() ? row<T>(m_alpha, y) : nullptr;
            const quint8 *maskRow = mask.isNull() ? nullptr : mask.constScanLine(y);
            for (int x = 0; x < m_size.width(); ++x) {
                // Alpha, opacity and mask multiply: full alpha at opacity 0.5 under a mask value
                // of 51 gives 1 * 0.5 * 0.2 = 0.1.
                double sa = (in.alpha ? in.alpha[x] / full<T>() : 1.0) * opacity;
                if (maskRow)
                    sa *= maskRow[x] / 255.0;
                // Skipping leaves the pixel untouched and keeps over() from dividing by 0 on a
                // transparent target.
                if (sa <= 0.0)
                    continue;
                // A fully opaque source replaces the pixel, so its samples are copied without the
                // blend arithmetic.
                if (sa >= 1.0) {
                    for (int c = 0; c < channels; ++c)
                        out[std::size_t(c)][x] = in.colour[std::size_t(c)][x];
                    if (outAlpha)
                        outAlpha[x] = T(full<T>());
                    continue;
                }
                double source[4];
                for (int c = 0; c < channels; ++c)
                    source[c] = in.colour[std::size_t(c)][x] / full<T>();
                over(out, outAlpha, x, source, sa);
            }
        }
    });
}

void SimRaster::fill(const std::vector<double> &color, const QImage &coverage, double opacity, bool keepTransparency)
{
    byDepth(m_bits, [&](auto zero) {
        using T = decltype(zero);
        const int channels = channelCount();
        std::vector<double> values(color.begin(), color.end());
        // Missing channels become 0 and surplus ones are dropped, so over() finds one value per
        // channel.
        values.resize(std::size_t(channels), 0.0);
        for (int y = 0; y < m_size.height(); ++y) {
            // Unlike the mask of blend(), coverage may not be null, and it has to span the whole
            // raster.
            const quint8 *cov = coverage.constScanLine(y);
            std::vector<T *> out;
            for (int c = 0; c < channels; ++c)
                out.push_back(row<T>(m_planes[std::size_t(c)], y));
            // When transparency is kept, over() gets no alpha plane and mixes the colour as if the
            // pixel were opaque. A pixel with alpha 0 takes on colour too but stays invisible.
            T *outAlpha = hasAlpha() ? row<T>(m_alpha, y) : nullptr;
            for (int x = 0; x < m_size.width(); ++x) {
                const double sa = cov[x] / 255.0 * opacity;
                if (sa <= 0.0)
                    continue;
                // Kept transparency: the colour goes only where pixels are, their alpha stays.
                over(out, keepTransparency ? nullptr : outAlpha, x, values.data(), sa);
            }
        }
    });
}

SimRaster SimRaster::masked(const QImage &mask) const
{
    if (mask.isNull())
        return *this;
    // Hiding pixels needs an alpha plane, so an opaque raster gains one. The colour planes are not
    // touched, so hidden pixels keep their colour.
    SimRaster out = withAlpha();
    byDepth(m_bits, [&](auto zero) {
        using T = decltype(zero);
        for (int y = 0; y < m_size.height(); ++y) {
            T *a = row<T>(out.m_alpha, y);
            const quint8 *m = mask.constScanLine(y);
            for (int x = 0; x < m_size.width(); ++x)
                a[x] = T(a[x] * (m[x] / 255.0) + 0.5);
        }
    });
    return out;
}

QRect SimRaster::contentBounds() const
{
    if (!hasAlpha())
        return QRect(QPoint(0, 0), m_size);
    // The bounds start inverted, so the first pixel with alpha above 0 sets all four, and right
    // stays -1 if there is none. A single pixel at (3, 5) gives a 1 x 1 rectangle, as QRect's
    // corner constructor includes both corners.
    int left = m_size.width(), top = m_size.height(), right = -1, bottom = -1;
    byDepth(m_bits, [&](auto zero) {
        using T = decltype(zero);
        for (int y = 0; y < m_size.height(); ++y) {
            const T *a = row<T>(m_alpha, y);
            for (int x = 0; x < m_size.width(); ++x) {
                if (a[x] == 0)
                    continue;
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    });
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

QImage SimRaster::toImage() const
{
    // A CMYK raster gives a null image, which callers have to expect.
    if (m_mode != SimColorMode::rgb && m_mode != SimColorMode::grayscale)
        return {};
    if (m_mode == SimColorMode::grayscale && !hasAlpha())
        return m_planes[0].copy();
    const bool eight = m_bits == 8;
    QImage image(m_size, eight ? (hasAlpha() ? QImage::Format_ARGB32 : QImage::Format_RGB32)
                               : (hasAlpha() ? QImage::Format_RGBA64 : QImage::Format_RGBX64));
    // Grey with alpha is written as RGB, with the single plane feeding all three channels.
    const int red = 0, green = m_mode == SimColorMode::rgb ? 1 : 0, blue = m_mode == SimColorMode::rgb ? 2 : 0;
    for (int y = 0; y < m_size.height(); ++y) {
        if (eight) {
            auto *out = reinterpret_cast<QRgb *>(image.scanLine(y));
            const quint8 *r = row<quint8>(m_planes[red], y), *g = row<quint8>(m_planes[std::size_t(green)], y),
                         *b = row<quint8>(m_planes[std::size_t(blue)], y);
            const quint8 *a = hasAlpha() ? row<quint8>(m_alpha, y) : nullptr;
            for (int x = 0; x < m_size.width(); ++x)
                out[x] = qRgba(r[x], g[x], b[x], a ? a[x] : 255);
        } else {
            auto *out = reinterpret_cast<QRgba64 *>(image.scanLine(y));
            const quint16 *r = row<quint16>(m_planes[red], y), *g = row<quint16>(m_planes[std::size_t(green)], y),
                          *b = row<quint16>(m_planes[std::size_t(blue)], y);
            const quint16 *a = hasAlpha() ? row<quint16>(m_alpha, y) : nullptr;
            for (int x = 0; x < m_size.width(); ++x)
                out[x] = QRgba64::fromRgba64(r[x], g[x], b[x], a ? a[x] : 65535);
        }
    }
    return image;
}

// Compares stored samples, not appearance: a raster without alpha differs from one whose alpha
// plane is fully opaque, and colour under transparent pixels counts.
bool SimRaster::operator==(const SimRaster &other) const
{
    return m_size == other.m_size && m_mode == other.m_mode && m_bits == other.m_bits && m_planes == other.m_planes
        && m_alpha == other.m_alpha;
}
