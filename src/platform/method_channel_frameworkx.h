#pragma once

#include "platform/frameworkx_platform.h"

#include <memory>

class MethodChannel;

// FrameworkxPlatform over the method channel "frameworkx".
class MethodChannelFrameworkx : public FrameworkxPlatform {
public:
    static constexpr const char *channelName = "frameworkx";

    explicit MethodChannelFrameworkx(std::shared_ptr<MethodChannel> channel);

    // "launchApplication" with {"path": path}.
    QCoro::Task<std::optional<QString>> launchApplication(QString path) override;
    // "isProcessRunning" with {"package": "package"}; true exactly when the answer is the text "1".
    QCoro::Task<bool> isProcessRunning() override;

private:
    std::shared_ptr<MethodChannel> m_channel;
};
