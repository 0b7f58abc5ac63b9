#pragma once

#include "winkit/i_engine_window_link.h"

#include <functional>
#include <memory>

class GrpcWindowChannel;

// A window's link for the engine windows: where the "is generating" answer and the usage log come
// from differs by window (a tool window asks the main window over the window channel, the main
// window asks its own generation state and log); calls to other windows go through the window host.
class EngineWindowLink : public IEngineWindowLink {
public:
    struct Sources {
        std::function<QCoro::Task<bool>()> isGenerating;
        std::function<void(const QString &event, const QString &value)> log;
    };

    explicit EngineWindowLink(Sources sources);
    // A tool window's link: the main window's answers through the window channel.
    static std::shared_ptr<EngineWindowLink> overChannel(std::shared_ptr<GrpcWindowChannel> channel);

    QCoro::Task<bool> checkAIIsGenerating() override;
    void sendAliLog(const QString &event, const QString &value) override;
    void callWindow(int windowId, const QString &method, const Json &args) override;

private:
    Sources m_sources;
};
