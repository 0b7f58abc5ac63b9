#include "platform/display_info.h"

#include "platform/qt_display_info.h"

namespace {

DisplayInfo *&installed()
{
    static DisplayInfo *info = nullptr;
    return info;
}

} // namespace

DisplayInfo &DisplayInfo::instance()
{
    static QtDisplayInfo qt;
    return installed() ? *installed() : qt;
}

void DisplayInfo::setInstance(DisplayInfo *info)
{
    installed() = info;
}
