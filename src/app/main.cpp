/*
 * Installs the picture limits before any start-up code runs, then returns that code's exit status.
 */
#include "app/app_startup.h"
#include "picture/picture_limits.h"

int main(int argc, char *argv[])
{
    PictureLimits::install();
    return AppStartup::run(argc, argv);
}
