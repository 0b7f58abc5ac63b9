#pragma once

#include <QString>

// The native operations a platform offers the program.
class PlatformApis {
public:
    virtual ~PlatformApis() = default;
    // Opens the address in the system's own web view.
    virtual void launchSystemH5(const QString &url) = 0;
};
