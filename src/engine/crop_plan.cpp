/*
 * Turns the sizes and the scale factor of an export's configuration into a plan for the engine's
 * output: copy it, cut it, cut it and scale it back, or reject the geometry. CropPlan::of reads
 * its numbers through sides and fixScale, which answer nullopt for unusable values, then lets fits
 * choose between a plain cut and one sized by fittedSize. Only numbers are computed here; no
 * picture is touched.
 */
#include "engine/crop_plan.h"

#include "core/json.h"
#include "model/ps_config.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// Width and height of a size list, when both are usable numbers of at least `least`.
std::optional<std::pair<double, double>> sides(const QList<double> &size, double least)
{
    if (size.size() < 2)
        return std::nullopt;
    const double width = size[0];
    const double height = size[1];
    for (const double side : {width, height}) {
        // The finite test is needed for NaN, which would pass both comparisons.
        if (!std::isfinite(side) || side < least || side > CropPlan::largestSidePx)
            return std::nullopt;
    }
    return std::make_pair(width, height);
}

std::optional<int> fixScale(const Json &extraData)
{
    if (!extraData.is_object() || !extraData.contains("fixScale"))
        return 1;
    const Json &value = extraData["fixScale"];
    if (!value.is_number_integer())
        return std::nullopt;
    // Read as a 64-bit number so that the range is checked before narrowing to int.
    const auto scale = value.get<long long>();
    if (scale < 1 || scale > CropPlan::largestScale)
        return std::nullopt;
    return static_cast<int>(scale);
}

CropPlan plan(CropPlan::Kind kind, QSize cut = {})
{
    CropPlan result;
    result.kind = kind;
    result.cut = cut;
    return result;
}

} // namespace

CropPlan CropPlan::of(const PSConfig &config)
{
    // The plug-in writes no generation size; the program sets one only for the operations whose
    // size it adapts. Without one the engine's picture already has the result's size (upscaling).
    if (config.size_expend.isEmpty())
        return plan(Kind::copy);
    const auto widened = sides(config.size_expend, 0);
    if (!widened)
        return plan(Kind::invalid);
    // Tested before the selection is read, so a zero size means copy even when size_ai is
    // unusable.
    if (widened->first == 0 || widened->second == 0)
        return plan(Kind::copy);
    const auto selection = sides(config.size_ai, 0);
    if (!selection)
        return plan(Kind::invalid);
    if (*widened == *selection)
        return plan(Kind::copy);
    const auto scale = fixScale(config.extraData);
    if (!scale)
        return plan(Kind::invalid);
    const double width = std::trunc(selection->first * *scale);
    const double height = std::trunc(selection->second * *scale);
    // Also stops a selection side of 0, which sides lets through and fittedSize would divide by.
    if (width < 1 || height < 1 || width > largestSidePx || height > largestSidePx)
        return plan(Kind::invalid);
    const QSize whole(static_cast<int>(width), static_cast<int>(height));
    const QSizeF source(selection->first, selection->second);
    const QSizeF canvas(widened->first, widened->second);
    if (fits(source, canvas))
        return plan(Kind::cut, whole);
    // For a selection of 2000 x 1000 on a canvas of 1024 x 512 with scale 2, the fitted size is
    // 1024 x 512, the cut 2048 x 1024 and the result 4000 x 2000.
    CropPlan scaled = plan(Kind::scaleBack, fittedSize(source, canvas) * *scale);
    scaled.result = whole;
    return scaled;
}

bool CropPlan::fits(QSizeF source, QSizeF canvas)
{
    return source.width() <= canvas.width() && source.height() <= canvas.height();
}

QSize CropPlan::fittedSize(QSizeF source, QSizeF canvas)
{
    const double factor = std::min(canvas.width() / source.width(), canvas.height() / source.height());
    // A very thin side may round to 0, as 2 * 0.128 does; it is kept at one pixel.
    const auto side = [factor](double length) { return std::max(1, static_cast<int>(std::lround(length * factor))); };
    return QSize(side(source.width()), side(source.height()));
}
