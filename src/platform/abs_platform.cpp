/*
 * Settles the platform family and builds the messenger and operations that go with it. The
 * subclass supplies the wanted family and the bridge caller through virtual calls, which is why
 * this happens in init() and not in the constructor.
 */
#include "platform/abs_platform.h"

#include "platform/abs_bridge_caller.h"
#include "platform/mobile_apis.h"
#include "platform/native_channels.h"
#include "platform/platform_messenger.h"
#include "platform/web_apis.h"

AbsPlatform::AbsPlatform(std::shared_ptr<NativeChannels> channels, SystemInfo system)
    : m_channels(std::move(channels))
    , m_system(system)
{
}

AbsPlatform::~AbsPlatform() = default;

void AbsPlatform::init()
{
    m_platform = currentPlatform();
    // The messenger before gives up the incoming channel before the new one takes it.
    m_apis.reset();
    m_messenger.reset();
    // make_unique finishes before the assignment drops an old messenger, so without the reset
    // above two would exist at once.
    m_messenger = std::make_unique<PlatformMessenger>(*m_channels, createBridgeCaller());
    m_platform = checkedPlatform(m_platform);
    if (isMobilePlatform())
        m_apis = std::make_unique<MobileApis>(*m_messenger);
    else
        m_apis = std::make_unique<WebApis>();
}

Platforms AbsPlatform::checkedPlatform(Platforms wanted) const
{
    using Os = SystemInfo::Os;
    switch (wanted) {
    case Platforms::qmAndroid:
    case Platforms::hwAndroid:
        return m_system.os == Os::Android ? wanted : Platforms::web;
    case Platforms::hwIos:
        return m_system.os == Os::IOS ? wanted : Platforms::web;
    case Platforms::qmIos:
        // Kept on every system, unlike the other mobile families. isMobilePlatform() therefore
        // tests the system too: qmIos on a desktop stays qmIos but gets WebApis.
        return wanted;
    case Platforms::web:
        break;
    }
    return Platforms::web;
}

bool AbsPlatform::isMobilePlatform() const
{
    const bool mobileSystem = m_system.os == SystemInfo::Os::Android || m_system.os == SystemInfo::Os::IOS;
    return m_platform != Platforms::web && mobileSystem;
}

bool AbsPlatform::isWebPlatform() const
{
    return m_system.isDesktop();
}
