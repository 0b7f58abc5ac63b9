#pragma once

#include <QString>

#include <vector>

// Photoshop's document modes, numbered as the scripting constants DocumentMode and ChangeMode.
enum class SimColorMode {
    grayscale = 1,
    rgb = 2,
    cmyk = 3,
    lab = 4,
    bitmap = 5,
    indexedColor = 6,
    multichannel = 7,
    duotone = 8,
};

namespace SimColor {

// The modes whose pixels the simulator holds.
bool isSimulated(SimColorMode mode);
int channelCount(SimColorMode mode);
// The names of the component channels, as the Channels palette shows them.
QStringList channelNames(SimColorMode mode);
// A colour given as RGB fractions 0..1, in `mode`'s channels (ink amounts for CMYK).
std::vector<double> fromRgb(SimColorMode mode, double red, double green, double blue);
// The same into `channels` (room for four).
void fromRgb(SimColorMode mode, const double *rgb, double *channels);
// A colour of `mode` as RGB fractions.
void toRgb(SimColorMode mode, const double *channels, double *rgb);

} // namespace SimColor
