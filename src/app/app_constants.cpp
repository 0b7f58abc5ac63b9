/*
 * Settles the debug window's name and looks up its window kind.
 */
#include "app/app_constants.h"

#include "core/constants.h"

#ifndef PIXVANE_DEBUG_WINDOW
#define PIXVANE_DEBUG_WINDOW "Null"
#endif

const EnumWindow &AppConstants::debugWindowName()
{
    return EnumWindow::getEnumByName(debugWindowText());
}

QString AppConstants::debugWindowText()
{
    QString name = QString::fromLatin1(PIXVANE_DEBUG_WINDOW);
    // A variable that is set but empty still replaces the build's name.
    if (!Constants::isReleaseMode() && qEnvironmentVariableIsSet("PIXVANE_DEBUG_WINDOW"))
        name = qEnvironmentVariable("PIXVANE_DEBUG_WINDOW");
    return name;
}
