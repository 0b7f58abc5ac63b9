/*
 * Translates Qt's description of the running system into the program's own value.
 */
#include "platform/system_info.h"

#include <QOperatingSystemVersion>

SystemInfo SystemInfo::current()
{
    const QOperatingSystemVersion version = QOperatingSystemVersion::current();
    SystemInfo info;
    // Qt reports an unknown version as a negative number; 0 stands for that here.
    info.majorVersion = version.majorVersion() < 0 ? 0 : version.majorVersion();
    switch (version.type()) {
    case QOperatingSystemVersion::Windows:
        info.os = Os::Windows;
        break;
    case QOperatingSystemVersion::MacOS:
        info.os = Os::MacOS;
        break;
    case QOperatingSystemVersion::Android:
        info.os = Os::Android;
        break;
    case QOperatingSystemVersion::IOS:
        info.os = Os::IOS;
        break;
    // Linux lands here and is told apart at compile time; other unlisted systems become Other.
    default:
        // Qt names no version for Linux.
#ifdef Q_OS_LINUX
        info.os = Os::Linux;
#else
        info.os = Os::Other;
#endif
        break;
    }
    return info;
}
