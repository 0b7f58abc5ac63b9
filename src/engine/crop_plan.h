#pragma once

#include <QSize>

class PSConfig;

// What AIUtils::cropImage does with the geometry of one export folder. The geometry comes from
// "config.json", which the plug-in writes and anyone can edit: every number is checked before it
// sizes a picture.
class CropPlan {
public:
    enum class Kind {
        copy,     // nothing was widened: the engine's output is the result
        cut,      // the result is the top-left `cut` pixels of the engine's output
        scaleBack,  // the top-left `cut` pixels of the engine's output, scaled to `result`
        invalid,  // the geometry is unusable: the crop fails
    };

    // Above any picture the program can decode (PictureLimits), so no honest geometry reaches it.
    static constexpr int largestSidePx = 16384;
    // The engines enlarge their output by small whole factors (upscaling by 2 or 4).
    static constexpr int largestScale = 8;

    Kind kind = Kind::invalid;
    QSize cut;
    // The result's size when the export was scaled down to fit the engine's canvas.
    QSize result;

    // The export of `source` pixels drawn on a `canvas` it does not fit into: scaled down whole,
    // proportions kept, each side rounded and at least one pixel. The widening and the crop use
    // this one rounding, so the cut takes exactly the pixels the picture was drawn on.
    static QSize fittedSize(QSizeF source, QSizeF canvas);
    // Whether a picture of `source` pixels fits on a `canvas` unscaled.
    static bool fits(QSizeF source, QSizeF canvas);

    // `size_expend` [0, 0] (or either side 0), or equal to `size_ai`: copy. Otherwise the cut is
    // `size_ai` times "fixScale" of `extra_data` (1 when missing), each side truncated. Invalid:
    // a size with fewer than two numbers, a side that is not finite, negative or above
    // largestSidePx, a selection side that is not positive, a "fixScale" that is not a whole
    // number from 1 to largestScale, a cut with no pixel. A selection larger than the generation
    // size was scaled down to fit it: the cut is the scaled picture's part and the result goes
    // back to `size_ai` times "fixScale" (scaleBack).
    static CropPlan of(const PSConfig &config);
};
