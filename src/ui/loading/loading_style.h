#pragma once

#include "ui/lists/list_view_scene.h"

#include <QColor>

#include <optional>

// The look of a loading or state layer: which list's empty page it stands for, and the colour of
// the box behind its animation. Without a colour the box takes the dialog box's grey.
struct LoadingStyle {
    static constexpr QRgb defaultBackground = 0xFF535353;

    ListViewScene scene = ListViewScene::DEFAULT;
    std::optional<QColor> color;

    QColor background() const { return color.value_or(QColor::fromRgba(defaultBackground)); }
};
