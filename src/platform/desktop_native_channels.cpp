/*
 * Hands out method channels by name, creating each on first request and keeping it in a hash, so
 * later requests for that name share one object and its handler. Unknown names get a silent
 * channel instead of null; message channels are always null.
 */
#include "platform/desktop_native_channels.h"

#include "platform/chord_relay_channel.h"
#include "platform/desktop_frameworkx_channel.h"
#include "platform/method_channel_frameworkx.h"
#include "platform/silent_method_channel.h"

std::shared_ptr<MethodChannel> DesktopNativeChannels::methodChannel(const QString &name)
{
    // The lookup inserts an empty pointer for a new name, and the reference lets the branches
    // below fill that entry in place.
    std::shared_ptr<MethodChannel> &channel = m_methodChannels[name];
    if (!channel) {
        if (name == QLatin1String(MethodChannelFrameworkx::channelName))
            channel = std::make_shared<DesktopFrameworkxChannel>(DesktopFrameworkxChannel::photoshopProcessNames());
        else if (name == QLatin1String(ChordRelayChannel::channelName))
            channel = std::make_shared<ChordRelayChannel>();
        else
            channel = std::make_shared<SilentMethodChannel>(name);
    }
    return channel;
}

std::shared_ptr<MessageChannel> DesktopNativeChannels::messageChannel(const QString &)
{
    return nullptr;
}
