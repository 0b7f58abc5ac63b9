#pragma once

#include "sim_color_mode.h"

#include <QImage>
#include <QRect>
#include <QSize>

#include <vector>

// The pixels of one layer (or of a document's composite), stored as Photoshop keeps them: one
// plane per colour channel of the document's mode (Grayscale 1, RGB 3, CMYK 4, ink amounts for
// CMYK), each 8 or 16 bits deep (32-bit documents are held at 16-bit precision), plus an alpha
// plane. A raster without an alpha plane is opaque.
class SimRaster {
public:
    SimRaster() = default;
    // Transparent black, or opaque when `withAlpha` is false.
    SimRaster(QSize size, SimColorMode mode, int bits, bool withAlpha);

    // An 8-bit or 16-bit picture as a document of `mode` would open it (RGB or Grayscale).
    static SimRaster fromImage(const QImage &image, SimColorMode mode, int bits);

    bool isNull() const { return m_planes.empty(); }
    QSize size() const { return m_size; }
    SimColorMode mode() const { return m_mode; }
    int bits() const { return m_bits; }
    bool hasAlpha() const { return !m_alpha.isNull(); }
    // No pixel lets anything behind it show through.
    bool isOpaque() const;
    int channelCount() const { return int(m_planes.size()); }
    const QImage &plane(int channel) const { return m_planes[std::size_t(channel)]; }
    QImage &plane(int channel) { return m_planes[std::size_t(channel)]; }
    const QImage &alpha() const { return m_alpha; }

    // The colour of one pixel as fractions 0..1 per channel, and its opacity.
    std::vector<double> colorAt(QPoint at) const;
    double alphaAt(QPoint at) const;

    // The rectangle `area` of this raster (outside the raster: transparent).
    SimRaster copied(QRect area) const;
    // Resampled to `size` (bicubic-like smooth scaling of every plane).
    SimRaster scaled(QSize size) const;
    // The same pixels `dx`, `dy` further; what leaves the canvas is lost.
    SimRaster translated(int dx, int dy) const;
    SimRaster withBits(int bits) const;
    SimRaster withMode(SimColorMode mode) const;
    SimRaster withAlpha() const;
    // Opaque: what was transparent shows `background` (fractions of this raster's mode).
    SimRaster flattened(const std::vector<double> &background) const;

    // Normal blending of `top` (same size, mode and depth) over this raster at `opacity` 0..1,
    // through `mask` (Grayscale8, may be null).
    void blend(const SimRaster &top, double opacity, const QImage &mask);
    // `color` (fractions of this raster's mode) painted through `coverage` (Grayscale8, 255 =
    // fully), at `opacity` 0..1; `keepTransparency` paints only where there are pixels already.
    void fill(const std::vector<double> &color, const QImage &coverage, double opacity, bool keepTransparency);
    // Pixels whose alpha drops to 0 outside `mask` (Grayscale8): how a layer mask hides them.
    SimRaster masked(const QImage &mask) const;

    // The smallest rectangle holding every pixel that is not fully transparent; empty when none.
    QRect contentBounds() const;

    // The picture a file format receives: RGB and Grayscale only, 8 or 16 bits.
    QImage toImage() const;

    bool operator==(const SimRaster &other) const;

private:
    QSize m_size;
    SimColorMode m_mode = SimColorMode::rgb;
    int m_bits = 8;
    std::vector<QImage> m_planes;
    QImage m_alpha;
};
