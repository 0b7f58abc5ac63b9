/*
 * Supplies the one Qt-backed display reader, built on first use.
 */
#include "platform/display_info.h"

#include "platform/qt_display_info.h"

DisplayInfo &DisplayInfo::builtIn()
{
    static QtDisplayInfo qt;
    return qt;
}
