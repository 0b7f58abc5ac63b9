#pragma once

#include <array>

// The handles of the expand editor, in their fixed index order. The frame's edge handles and
// corner bars move the frame; the picture's corners (and the centre, which only the layout uses)
// scale the picture. A frame corner has two bars (…1 along the top or bottom edge, …2 along the
// left or right edge), and both move the two edges that meet there.
enum class AnchorType {
    center,
    top,
    right,
    bottom,
    left,
    leftTop,
    leftTop1,
    leftTop2,
    rightTop,
    rightTop1,
    rightTop2,
    rightBottom,
    rightBottom1,
    rightBottom2,
    leftBottom,
    leftBottom1,
    leftBottom2,
};

namespace Anchors {

// The twelve frame handles, in the order the editor stacks and paints them.
inline constexpr std::array<AnchorType, 12> frameHandles{
    AnchorType::left,        AnchorType::right,       AnchorType::top,          AnchorType::bottom,
    AnchorType::leftTop1,    AnchorType::leftTop2,    AnchorType::rightTop1,    AnchorType::rightTop2,
    AnchorType::leftBottom1, AnchorType::leftBottom2, AnchorType::rightBottom1, AnchorType::rightBottom2,
};

// The four picture corners, in the order the editor stacks them.
inline constexpr std::array<AnchorType, 4> pictureCorners{
    AnchorType::leftTop, AnchorType::rightTop, AnchorType::leftBottom, AnchorType::rightBottom};

// Which frame edges a handle moves; the picture corners and the centre move none.
bool movesLeft(AnchorType anchor);
bool movesTop(AnchorType anchor);
bool movesRight(AnchorType anchor);
bool movesBottom(AnchorType anchor);

// Whether the anchor is one of the four picture corners.
bool isPictureCorner(AnchorType anchor);

} // namespace Anchors
