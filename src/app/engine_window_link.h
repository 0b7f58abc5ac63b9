#pragma once

#include "enginewin/i_engine_window_link.h"

#include <memory>

class GrpcWindowChannel;

// A tool window's link for the engine windows: the main window's answers and its usage log
// through the window channel, calls to other windows through the window host.
class EngineWindowLink : public IEngineWindowLink {
public:
    explicit EngineWindowLink(std::shared_ptr<GrpcWindowChannel> channel);

    QCoro::Task<bool> checkAIIsGenerating() override;
    void sendAliLog(const QString &event, const QString &value) override;
    void callWindow(int windowId, const QString &method, const Json &args) override;

private:
    std::shared_ptr<GrpcWindowChannel> m_channel;
};
