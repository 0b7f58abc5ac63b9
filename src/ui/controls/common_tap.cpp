/*
 * Hands ScaleTap the action and child with a fixed effect.
 */
#include "ui/controls/common_tap.h"

CommonTap::CommonTap(std::function<void()> action, QWidget *child, QWidget *parent)
    : ScaleTap(std::move(action), child, effect, parent)
{
}

#include "moc_common_tap.cpp"
