/*
 * Maps a result picture's pixels to the part that belongs on the selection. The geometry is first
 * checked for a usable selection size, and without one the whole picture is the answer. Otherwise
 * the part comes either from scaling the selection's place in the exported area or from a centred
 * cut, and both paths end in the same rounding and clamping.
 */
#include "panel/result_section.h"

#include "model/ps_config.h"

#include <algorithm>
#include <cmath>

namespace {

// Rounds as the script library's Math.round does, halves upwards, so both cut the same pixels.
int rounded(double value)
{
    // -2.5 gives -2 here, where std::round would give -3.
    return static_cast<int>(std::floor(value + 0.5));
}

QSizeF selectionSize(const PSConfig &config)
{
    if (config.bounds.size() == 4)
        return {config.bounds[2] - config.bounds[0], config.bounds[3] - config.bounds[1]};
    if (config.pos_ui_size.size() == 2)
        return {config.pos_ui_size[0], config.pos_ui_size[1]};
    // A default QSizeF is -1 by -1, so hasSelection() turns it down.
    return {};
}

bool coversExport(const PSConfig &config)
{
    return config.sizeType == QLatin1String("follow") && config.size.size() == 2 && config.size[0] > 0
        && config.size[1] > 0 && config.pos_ui.size() == 2 && config.pos_ui_size.size() == 2;
}

} // namespace

bool ResultSection::hasSelection(const PSConfig &config)
{
    const QSizeF selection = selectionSize(config);
    return selection.width() > 0 && selection.height() > 0;
}

QRect ResultSection::of(const PSConfig &config, QSize picture)
{
    const QRect whole(QPoint(0, 0), picture);
    if (picture.isEmpty() || !hasSelection(config))
        return whole;
    const double width = picture.width();
    const double height = picture.height();
    double left = 0, top = 0, right = width, bottom = height;
    const double sx = coversExport(config) ? width / config.size[0] : 0;
    const double sy = coversExport(config) ? height / config.size[1] : 0;
    // The scales may differ by 1% of the larger, which leaves room for rounded picture sizes. With
    // size 1000x800, a 2000x1610 picture (2 and 2.0125) passes; 2000x1700 (2 and 2.125) is cut
    // centred instead.
    if (sx > 0 && std::abs(sx - sy) <= std::max(sx, sy) / 100) {
        left = config.pos_ui[0] * sx;
        top = config.pos_ui[1] * sy;
        right = (config.pos_ui[0] + config.pos_ui_size[0]) * sx;
        bottom = (config.pos_ui[1] + config.pos_ui_size[1]) * sy;
    } else {
        const QSizeF selection = selectionSize(config);
        double partWidth = width;
        double partHeight = height;
        // Compares proportions without dividing. A 1000x500 picture and a square selection give a
        // part 500 wide, from x 250 to 750.
        if (width * selection.height() > height * selection.width())
            partWidth = height * selection.width() / selection.height();
        else
            partHeight = width * selection.height() / selection.width();
        left = (width - partWidth) / 2;
        top = (height - partHeight) / 2;
        right = left + partWidth;
        bottom = top + partHeight;
    }
    const auto clampX = [&](double x) { return std::clamp(rounded(x), 0, picture.width()); };
    const auto clampY = [&](double y) { return std::clamp(rounded(y), 0, picture.height()); };
    // QRect's corner points are inclusive, hence the -1. A part that rounds to no pixels is empty
    // and gives way to the whole picture.
    const QRect section(QPoint(clampX(left), clampY(top)), QPoint(clampX(right) - 1, clampY(bottom) - 1));
    return section.isEmpty() ? whole : section;
}
