#pragma once

#include "expand/edit_data.h"

#include <QImage>
#include <QSizeF>
#include <QStringList>

#include <memory>

// The expand editor's model in the editor every case of the geometry uses (display scale 1: a
// margin of 32.8, a first frame of 900 x 600 units), with the toasts it shows kept.
namespace ExpandFixture {

inline constexpr double margin = 32.8;
inline const QSizeF wideEditor(965.6, 665.6);  // first frame 900 x 600
inline const QSizeF tallEditor(665.6, 965.6);  // first frame 600 x 900

struct Editor {
    std::shared_ptr<EditData> data;
    std::shared_ptr<QStringList> toasts = std::make_shared<QStringList>();
    std::shared_ptr<int> redraws = std::make_shared<int>(0);
};

// Resets the display scale, then lays a picture of `picture` pixels out in `editor`.
Editor laidOut(QSizeF picture, QSizeF editor = wideEditor);

// A picture in four flat colours, one per quadrant: top-left red, top-right green, bottom-left
// blue, bottom-right yellow.
QImage quadrants(int width, int height);
inline constexpr unsigned topLeftColour = 0xFFE03030;
inline constexpr unsigned topRightColour = 0xFF30C040;
inline constexpr unsigned bottomLeftColour = 0xFF3050E0;
inline constexpr unsigned bottomRightColour = 0xFFE0D020;

// The largest difference of one channel between two colours.
int channelDistance(QRgb a, QRgb b);

} // namespace ExpandFixture
