#pragma once

#include "ui/controls/scale_tap.h"

// A tappable wrapper without a press effect, for controls that show their own pressed look.
class CommonTap : public ScaleTap {
    Q_OBJECT
public:
    static constexpr PressEffect effect{1.0, 1.0};

    CommonTap(std::function<void()> action, QWidget *child, QWidget *parent = nullptr);
};
