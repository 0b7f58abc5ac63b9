#pragma once

#include "platform/platforms.h"
#include "platform/system_info.h"

#include <memory>

class AbsBridgeCaller;
class NativeChannels;
class PlatformApis;
class PlatformMessenger;

// Which platform family the window runs on, with the native bridge and the platform's operations.
// One per window, filed in its registry once init() ran.
class AbsPlatform {
public:
    static constexpr const char *serviceName = "AbsPlatform";

    AbsPlatform(std::shared_ptr<NativeChannels> channels, SystemInfo system);
    virtual ~AbsPlatform();

    // Works out the platform family and builds the messenger (which takes the bridge's incoming
    // calls from then on) and the operations.
    void init();

    // A mobile family on a mobile system.
    bool isMobilePlatform() const;
    // A desktop system: Windows, macOS, and Linux, which the program runs on as it does on them.
    bool isWebPlatform() const;

    // Platforms::web until init().
    Platforms platform() const { return m_platform; }
    // Null until init().
    PlatformApis *apis() const { return m_apis.get(); }
    PlatformMessenger *messenger() const { return m_messenger.get(); }

protected:
    virtual Platforms currentPlatform() const = 0;
    virtual std::shared_ptr<AbsBridgeCaller> createBridgeCaller() = 0;
    const SystemInfo &system() const { return m_system; }

private:
    Platforms checkedPlatform(Platforms wanted) const;

    std::shared_ptr<NativeChannels> m_channels;
    SystemInfo m_system;
    Platforms m_platform = Platforms::web;
    // The operations may send through the messenger: declared after it, they go first.
    std::unique_ptr<PlatformMessenger> m_messenger;
    std::unique_ptr<PlatformApis> m_apis;
};
