#include "platform/font_warm_up.h"

#ifdef PIXVANE_HAS_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

std::jthread WarmUpFonts()
{
#ifdef PIXVANE_HAS_FONTCONFIG
    // FcInit() publishes the loaded configuration atomically: a caller that comes first loads its
    // own, and the one that loses the race drops its copy. Either way nobody waits for the other.
    return std::jthread([] { FcInit(); });
#else
    return {};
#endif
}
