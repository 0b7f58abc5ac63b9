/*
 * Picks the family at compile time; Linux falls under other.
 */
#include "platform/os_family.h"

#include <QtGlobal>

OsFamily currentOsFamily()
{
#if defined(Q_OS_WIN)
    return OsFamily::windows;
#elif defined(Q_OS_MACOS)
    return OsFamily::macos;
#else
    return OsFamily::other;
#endif
}
