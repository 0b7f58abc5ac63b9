#pragma once

#include "platform/platform_apis.h"

class PlatformMessenger;

// The operations of a mobile host, sent as bridge messages.
class MobileApis : public PlatformApis {
public:
    // `messenger` outlives this object (both belong to the window's AbsPlatform).
    explicit MobileApis(PlatformMessenger &messenger);

    void launchSystemH5(const QString &url) override;

private:
    PlatformMessenger &m_messenger;
};
