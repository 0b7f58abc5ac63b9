/*
 * Rounds scaled design lengths to the nearest whole pixel.
 */
#include "hotkeywin/hotkey_look.h"

#include "platform/screen_adapter2.h"

#include <QtMath>

namespace HotkeyLook {

int px(double designUnits)
{
    return qRound(sd(designUnits));
}

} // namespace HotkeyLook
