#pragma once

#include "app/i_main_frame_ports.h"
#include "net/netx.h"
#include "ui/dialogs/dialog_texts.h"

#include <functional>
#include <memory>

class AIEngineManager;
class PhotoshopSettingManager;
class ProcessRunner;
class UIX;

// The main window frame's ports over the main window's own services.
class MainFrameServices : public IMainFramePorts {
public:
    struct Collaborators {
        std::shared_ptr<AIEngineManager> engines;
        std::shared_ptr<PhotoshopSettingManager> photoshop;
        NetX netx;
        std::shared_ptr<UIX> uix;
        DialogTexts texts;
        // The upgrade dialog downloads and starts the installer through these.
        std::shared_ptr<ProcessRunner> runner;
        QString downloadFallbackFolder;
        // Opens the engine connection dialog for a new entry; nothing happens without it.
        std::function<void()> addEngine;
        // Reads the hot key file and registers its enabled keys with the global hot key service;
        // without it the window registers none.
        std::function<QCoro::Task<>(bool force)> registerHotkeys;
    };

    explicit MainFrameServices(Collaborators collaborators);

    QCoro::Task<bool> hasCurrentEngine() override;
    void checkDefaultPhotoshop() override;
    QCoro::Task<BaseResponse<NewVersionEntity>> checkVersion(bool isUser) override;
    void showUpgrade(NewVersionEntity entity) override;
    void toast(const QString &text) override;
    void centreToast(const QString &text) override;
    QCoro::Task<QList<int>> subWindowIds() override;
    void callWindow(int windowId, const QString &method, Json arguments) override;
    void setAlwaysOnTop(bool on) override;
    void openAddEngineDialog() override;
    QCoro::Task<> registerHotkeys(bool force) override;
    QCoro::Task<> unregisterHotkeys() override;

private:
    Collaborators m_c;
};
