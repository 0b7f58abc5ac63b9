/*
 * Creates the method channel implementation on first use and hands out that same object until the
 * process ends.
 */
#include "platform/frameworkx_platform.h"

#include "platform/method_channel_frameworkx.h"
#include "platform/native_channels.h"

FrameworkxPlatform &FrameworkxPlatform::builtIn()
{
    static MethodChannelFrameworkx channel(
        NativeChannels::platformDefault()->methodChannel(QString::fromLatin1(MethodChannelFrameworkx::channelName)));
    return channel;
}
