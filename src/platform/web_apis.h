#pragma once

#include "platform/platform_apis.h"

// The desktop systems' operations: none that goes through the bridge. Addresses open in the
// browser through the URL opener instead.
class WebApis : public PlatformApis {
public:
    void launchSystemH5(const QString &url) override;
};
