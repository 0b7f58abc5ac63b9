#pragma once

#include <QRect>
#include <QSize>

class PSConfig;

// The part of a result picture that belongs on its selection in Photoshop, in the picture's own
// pixels. The script library places exactly this part (its resultSection), so a tile that shows
// it shows what lands in the document. The rule is proportional: it holds for the result and for
// any copy of it at another size.
class ResultSection {
public:
    // A result that covers the exported area ("sizeType" follow) holds the selection at "pos_ui",
    // scaled as the picture is to "size" (an upscale is larger). Any other result (a typed size)
    // gives the largest centred part of the selection's proportions: cut to fit, never stretched.
    // Without a selection in the geometry (text to picture made without one): the whole picture.
    static QRect of(const PSConfig &config, QSize picture);
    // Whether the geometry names a selection the result belongs on.
    static bool hasSelection(const PSConfig &config);
};
