/*
 * Passes the picture effect to ScaleTap, which does the rest.
 */
#include "ui/controls/image_tap.h"

ImageTap::ImageTap(std::function<void()> action, QWidget *child, QWidget *parent)
    : ScaleTap(std::move(action), child, effect, parent)
{
}

#include "moc_image_tap.cpp"
