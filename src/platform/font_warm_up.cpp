#include "platform/font_warm_up.h"

#ifdef PIXVANE_HAS_FONTCONFIG
#include <fontconfig/fontconfig.h>

#include <thread>
#endif

void WarmUpFonts()
{
#ifdef PIXVANE_HAS_FONTCONFIG
    // FcInit() publishes the loaded configuration atomically: a caller that comes first loads its
    // own, and the one that loses the race drops its copy. Either way nobody waits for the other.
    std::thread([] { FcInit(); }).detach();
#endif
}
