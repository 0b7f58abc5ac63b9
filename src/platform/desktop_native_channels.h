#pragma once

#include "platform/native_channels.h"

#include <QHash>

// The native side of the desktop systems. "frameworkx" starts applications and looks for a running
// Photoshop (DesktopFrameworkxChannel); the bridge channels of the mobile hosts have no native side
// here: nothing calls in, and no message channel exists, so the bridge sends nothing.
class DesktopNativeChannels : public NativeChannels {
public:
    std::shared_ptr<MethodChannel> methodChannel(const QString &name) override;
    std::shared_ptr<MessageChannel> messageChannel(const QString &name) override;

private:
    QHash<QString, std::shared_ptr<MethodChannel>> m_methodChannels;
};
