/*
 * Converts single colours between RGB fractions and the channels of a document mode, and tells how
 * many channels a mode has and what they are called. The functions keep no state and switch on the
 * mode in the same way, with grey and CMYK as special cases and RGB as the default. A new mode
 * therefore needs a matching case in each switch, or its count, names and values disagree.
 */
#include "sim_color_mode.h"

#include <QStringList>

#include <algorithm>

namespace SimColor {

// Modes refused here still get an answer from the functions below, whose default branch treats
// them as RGB.
bool isSimulated(SimColorMode mode)
{
    return mode == SimColorMode::grayscale || mode == SimColorMode::rgb || mode == SimColorMode::cmyk;
}

int channelCount(SimColorMode mode)
{
    switch (mode) {
    case SimColorMode::grayscale:
        return 1;
    case SimColorMode::cmyk:
        return 4;
    default:
        return 3;
    }
}

QStringList channelNames(SimColorMode mode)
{
    switch (mode) {
    case SimColorMode::grayscale:
        return {QStringLiteral("Gray")};
    case SimColorMode::cmyk:
        return {QStringLiteral("Cyan"), QStringLiteral("Magenta"), QStringLiteral("Yellow"), QStringLiteral("Black")};
    default:
        return {QStringLiteral("Red"), QStringLiteral("Green"), QStringLiteral("Blue")};
    }
}

// Uncalibrated conversions: the simulator needs colours that survive a mode change recognisably,
// not Photoshop's colour management.
std::vector<double> fromRgb(SimColorMode mode, double red, double green, double blue)
{
    const double rgb[3] = {red, green, blue};
    // Four is the largest channelCount(); the return copies just the entries that the mode filled.
    double channels[4];
    fromRgb(mode, rgb, channels);
    return std::vector<double>(channels, channels + channelCount(mode));
}

void fromRgb(SimColorMode mode, const double *rgb, double *channels)
{
    switch (mode) {
    case SimColorMode::grayscale:
        // The weights add up to 1, so white stays 1.0 and a neutral grey keeps its value.
        channels[0] = 0.299 * rgb[0] + 0.587 * rgb[1] + 0.114 * rgb[2];
        return;
    case SimColorMode::cmyk: {
        // Black takes the darkness shared by all three: RGB (0.5, 0.25, 0) gives black 0.5 and
        // inks 0, 0.5 and 1.
        const double black = 1.0 - std::max({rgb[0], rgb[1], rgb[2]});
        channels[3] = black;
        // Pure black would divide by zero below, so its three inks are set to 0.
        for (int i = 0; i < 3; ++i)
            channels[i] = black >= 1.0 ? 0.0 : (1 - rgb[i] - black) / (1 - black);
        return;
    }
    default:
        channels[0] = rgb[0];
        channels[1] = rgb[1];
        channels[2] = rgb[2];
    }
}

void toRgb(SimColorMode mode, const double *channels, double *rgb)
{
    switch (mode) {
    case SimColorMode::grayscale:
        rgb[0] = rgb[1] = rgb[2] = channels[0];
        return;
    case SimColorMode::cmyk:
        // Undoes fromRgb(): inks 0, 0.5, 1 with black 0.5 give 0.5, 0.25, 0 again.
        for (int i = 0; i < 3; ++i)
            rgb[i] = (1 - channels[i]) * (1 - channels[3]);
        return;
    default:
        rgb[0] = channels[0];
        rgb[1] = channels[1];
        rgb[2] = channels[2];
    }
}

} // namespace SimColor
