/*
 * Sorts the expand editor's handles by the frame edges they move, each test being a search in a
 * short fixed list. An edge handle is in one list and a corner bar in two: leftTop1 moves both
 * left and top.
 */
#include "expand/anchor_type.h"

#include <algorithm>
#include <initializer_list>

namespace {

// Compares by value, so the order of a list has no effect.
bool among(AnchorType anchor, std::initializer_list<AnchorType> list)
{
    return std::find(list.begin(), list.end(), anchor) != list.end();
}

} // namespace

namespace Anchors {

bool movesLeft(AnchorType anchor)
{
    return among(anchor, {AnchorType::left, AnchorType::leftTop1, AnchorType::leftTop2, AnchorType::leftBottom1,
                          AnchorType::leftBottom2});
}

bool movesTop(AnchorType anchor)
{
    return among(anchor, {AnchorType::top, AnchorType::leftTop1, AnchorType::leftTop2, AnchorType::rightTop1,
                          AnchorType::rightTop2});
}

bool movesRight(AnchorType anchor)
{
    return among(anchor, {AnchorType::right, AnchorType::rightTop1, AnchorType::rightTop2, AnchorType::rightBottom1,
                          AnchorType::rightBottom2});
}

bool movesBottom(AnchorType anchor)
{
    return among(anchor, {AnchorType::bottom, AnchorType::rightBottom1, AnchorType::rightBottom2,
                          AnchorType::leftBottom1, AnchorType::leftBottom2});
}

// The centre is left out although it also belongs to the picture, so a false result does not by
// itself mean a frame handle.
bool isPictureCorner(AnchorType anchor)
{
    return among(anchor, {AnchorType::leftTop, AnchorType::rightTop, AnchorType::rightBottom, AnchorType::leftBottom});
}

} // namespace Anchors
