/*
 * Supplies AbsPlatform with its platform value and its bridge caller.
 */
#include "platform/platform_initial.h"

PlatformInitial::PlatformInitial(std::shared_ptr<NativeChannels> channels, PlatformCaller::Collaborators caller,
                                 SystemInfo system)
    : AbsPlatform(std::move(channels), system)
    , m_callerCollaborators(std::move(caller))
{
}

Platforms PlatformInitial::currentPlatform() const
{
    return system().os == SystemInfo::Os::IOS ? Platforms::qmIos : Platforms::qmAndroid;
}

std::shared_ptr<AbsBridgeCaller> PlatformInitial::createBridgeCaller()
{
    // The collaborators are copied, not moved, so a repeated call can build another complete
    // caller; m_caller then refers to the newest one.
    m_caller = std::make_shared<PlatformCaller>(m_callerCollaborators);
    return m_caller;
}
