#pragma once

#include "app/i_main_frame_ports.h"

#include <optional>
#include <string>
#include <vector>

// The main window frame's outside world for tests: what the frame told it to do, in order, and
// the answers the test set.
struct RecordingFramePorts : IMainFramePorts {
    std::vector<std::string> did;
    bool hasEngine = false;
    QList<int> openWindows;
    BaseResponse<NewVersionEntity> versionReply;
    std::optional<NewVersionEntity> upgradeShown;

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

    bool didAny(const std::string &what) const;
    long count(const std::string &what) const;
};
