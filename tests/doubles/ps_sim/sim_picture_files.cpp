/*
 * Moves rasters to and from picture files through Qt's image reader and writer, translating
 * Photoshop's compression and quality scales into Qt's. Writing reports failure as false, and
 * reading reports it as an empty optional.
 */
#include "sim_picture_files.h"

#include <QImageReader>
#include <QImageWriter>

#include <cmath>

namespace SimPictureFiles {

int allocationLimitMb()
{
    // QImageReader refuses pictures above 128 MB by default (about 5800 px square in RGBA).
    constexpr qint64 side = 8192 + 2 * 64;
    constexpr qint64 bytes = side * side * 4;
    // Rounds up to whole megabytes: 8320 x 8320 x 4 is 276889600 bytes, slightly over 264 MB, so
    // the limit is 265.
    return int((bytes + (1 << 20) - 1) >> 20);
}

bool writePng(const SimRaster &raster, const QString &path, int compression)
{
    // Adding 8 rounds the division up so that Qt's truncation returns the same level: 6 becomes
    // 61, and 61 * 9 / 91 is 6, whereas 60 would give 5.
    QImageWriter writer(path, "png");
    // Qt's PNG writer takes 0..100 and uses zlib level value * 9 / 91.
    writer.setCompression((compression * 91 + 8) / 9);
    return writer.write(raster.toImage());
}

bool writeJpeg(const SimRaster &raster, const QString &path, int quality, bool progressive)
{
    QImageWriter writer(path, "jpeg");
    // Stretches 0..12 to 0..100, so 10 becomes 83.
    writer.setQuality(int(std::lround(quality * 100.0 / 12.0)));
    writer.setProgressiveScanWrite(progressive);
    return writer.write(raster.toImage());
}

std::optional<SimRaster> read(const QString &path)
{
    QImageReader reader(path);
    const QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    const QImage::Format format = image.format();
    const bool grey = format == QImage::Format_Grayscale8 || format == QImage::Format_Grayscale16;
    const bool deep = format == QImage::Format_Grayscale16 || format == QImage::Format_RGBA64
        || format == QImage::Format_RGBX64 || format == QImage::Format_RGBA64_Premultiplied;
    return SimRaster::fromImage(image, grey ? SimColorMode::grayscale : SimColorMode::rgb, deep ? 16 : 8);
}

} // namespace SimPictureFiles
