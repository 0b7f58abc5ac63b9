#pragma once

#include "prompts/i_prompt_window_link.h"

#include <functional>
#include <memory>

class GrpcWindowChannel;

// A window's link for the prompt words window: where the library's categories and the usage log
// come from differs by window (a tool window asks the main window over the window channel; the
// main window, showing the window as its developer window, has its own login data and log);
// calls to other windows go through the window host.
class PromptWindowLink : public IPromptWindowLink {
public:
    struct Sources {
        std::function<QCoro::Task<QList<PromptTypeItem>>()> categories;
        std::function<void(const QString &event, const QString &value)> log;
    };

    explicit PromptWindowLink(Sources sources);
    // A tool window's link: the main window's answers through the window channel.
    static std::shared_ptr<PromptWindowLink> overChannel(std::shared_ptr<GrpcWindowChannel> channel);

    QCoro::Task<QList<PromptTypeItem>> getPromptTypeList() override;
    void sendAliLog(const QString &event, const QString &value) override;
    void callWindow(int windowId, const QString &method, const Json &args) override;

private:
    Sources m_sources;
};
