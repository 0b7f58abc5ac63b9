#pragma once

#include "sim_raster.h"

#include <QString>

#include <optional>

// Pictures on disk as Photoshop's PNG and JPEG formats write and read them.
namespace SimPictureFiles {

// Decodes limit of the simulator: an 8192 px square RGBA picture with room for padding.
int allocationLimitMb();

// PNG with Photoshop's compression 0 (none) .. 9 (smallest), as zlib levels.
bool writePng(const SimRaster &raster, const QString &path, int compression);
// JPEG with Photoshop's quality 0 .. 12.
bool writeJpeg(const SimRaster &raster, const QString &path, int quality, bool progressive);
// A PNG or JPEG as Photoshop opens it: RGB or Grayscale, 8 or 16 bits; nothing when unreadable.
std::optional<SimRaster> read(const QString &path);

} // namespace SimPictureFiles
