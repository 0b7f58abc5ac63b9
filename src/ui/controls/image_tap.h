#pragma once

#include "ui/controls/scale_tap.h"

// A tappable wrapper for pictures and picture buttons, with the scale-on-press control's default
// effect (0.95 and 0.9).
class ImageTap : public ScaleTap {
    Q_OBJECT
public:
    static constexpr PressEffect effect{0.95, 0.9};

    ImageTap(std::function<void()> action, QWidget *child, QWidget *parent = nullptr);
};
