/*
 * Makes the object the current DisplayInfo while it lives, resetting ScreenAdapter2 at both ends
 * so tests don't share its state.
 */
#include "fake_display_info.h"

#include "platform/screen_adapter2.h"

FakeDisplayInfo::FakeDisplayInfo(std::optional<QSizeF> size, double ratio)
    : size(size)
    , ratio(ratio)
{
    ScreenAdapter2::resetForTests();
    DisplayInfo::setInstance(this);
}

FakeDisplayInfo::~FakeDisplayInfo()
{
    DisplayInfo::setInstance(nullptr);
    ScreenAdapter2::resetForTests();
}
