#include "platform/native_channels.h"

#include "platform/desktop_native_channels.h"

namespace {

// Windows, macOS and Linux run the program as a desktop application; their native sides differ
// only inside the desktop channels.
using Impl = DesktopNativeChannels;

} // namespace

std::shared_ptr<NativeChannels> NativeChannels::platformDefault()
{
    static const std::shared_ptr<NativeChannels> channels = std::make_shared<Impl>();
    return channels;
}
