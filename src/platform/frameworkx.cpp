/*
 * Each call goes to the FrameworkxPlatform instance installed when it is made, so a replacement
 * takes effect at once.
 */
#include "platform/frameworkx.h"

#include "platform/frameworkx_platform.h"

QCoro::Task<std::optional<QString>> FrameworkX::launchApplication(QString path)
{
    return FrameworkxPlatform::instance().launchApplication(std::move(path));
}

QCoro::Task<bool> FrameworkX::isProcessRunning()
{
    return FrameworkxPlatform::instance().isProcessRunning();
}
