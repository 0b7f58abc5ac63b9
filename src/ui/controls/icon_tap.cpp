/*
 * Hands ScaleTap the icon effect; pressing, drawing and tapping happen there.
 */
#include "ui/controls/icon_tap.h"

IconTap::IconTap(std::function<void()> action, QWidget *child, QWidget *parent)
    : ScaleTap(std::move(action), child, effect, parent)
{
}

#include "moc_icon_tap.cpp"
