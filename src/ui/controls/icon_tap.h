#pragma once

#include "ui/controls/scale_tap.h"

// A tappable wrapper for icons: they shrink to 0.85 and fade to 0.95 while pressed.
class IconTap : public ScaleTap {
    Q_OBJECT
public:
    static constexpr PressEffect effect{0.85, 0.95};

    IconTap(std::function<void()> action, QWidget *child, QWidget *parent = nullptr);
};
