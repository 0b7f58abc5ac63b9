#pragma once

#include "platform/abs_platform.h"
#include "platform/platform_caller.h"

// The program's AbsPlatform: the mobile family of its maker's own hosts (so qmAndroid wherever the
// system is not iOS; init() turns it into web on a desktop), with PlatformCaller on the bridge.
class PlatformInitial : public AbsPlatform {
public:
    PlatformInitial(std::shared_ptr<NativeChannels> channels, PlatformCaller::Collaborators caller,
                    SystemInfo system = SystemInfo::current());

    // The caller made by the last init(); null before.
    std::shared_ptr<PlatformCaller> caller() const { return m_caller; }

protected:
    Platforms currentPlatform() const override;
    std::shared_ptr<AbsBridgeCaller> createBridgeCaller() override;

private:
    PlatformCaller::Collaborators m_callerCollaborators;
    std::shared_ptr<PlatformCaller> m_caller;
};
