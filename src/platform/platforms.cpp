/*
 * Maps each platform value to its fixed text; web leaves the switch and shares the final return
 * with any value outside the enumeration.
 */
#include "platform/platforms.h"

QString platformsText(Platforms platform)
{
    switch (platform) {
    case Platforms::qmAndroid:
        return QStringLiteral("Platforms.qmAndroid");
    case Platforms::hwAndroid:
        return QStringLiteral("Platforms.hwAndroid");
    case Platforms::qmIos:
        return QStringLiteral("Platforms.qmIos");
    case Platforms::hwIos:
        return QStringLiteral("Platforms.hwIos");
    case Platforms::web:
        break;
    }
    return QStringLiteral("Platforms.web");
}
