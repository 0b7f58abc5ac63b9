#pragma once

#include "app/main_events.h"
#include "app/main_state.h"
#include "core/base_bloc.h"

#include <qcoro/qcorotask.h>

#include <memory>

class IMainFramePorts;
class TimerHandle;

// The logic of the main window frame: which page shows, the mask while tool windows are open,
// whether an engine exists, the start-up checks (current engine, default Photoshop after 2 s, new
// version) and the frame's share of the window messages and hot keys.
class MainBloc : public BaseBloc<MainState> {
    Q_OBJECT
public:
    // The default Photoshop is started this long after the frame: the window shows first.
    static constexpr int photoshopCheckDelayMs = 2000;
    static inline const QString maskToast = QStringLiteral("请先关闭当前正在操作的弹窗界面");

    explicit MainBloc(std::shared_ptr<IMainFramePorts> ports);
    ~MainBloc() override;

    void refresh() override;
    void close() override;

    QCoro::Task<> checkNewVersion(bool isUser);

private:
    QCoro::Task<> init();
    QCoro::Task<> checkConnection();
    void changePage(int index);
    QCoro::Task<> clickMask();
    QCoro::Task<> handleWindowEvent(OnMultiWindowEvent event);
    QCoro::Task<> forwardHotkeyUpdate();
    QCoro::Task<> clearMaskWithoutToolWindows();

    std::shared_ptr<IMainFramePorts> m_ports;
    std::unique_ptr<TimerHandle> m_photoshopCheck;
};
