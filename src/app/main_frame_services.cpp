/*
 * Carries out the frame's requests with the collaborators given to the constructor and keeps no
 * state beside them. The methods that return void report no outcome: callWindow() and
 * setAlwaysOnTop() start a guarded coroutine, and the others call a collaborator directly or do
 * nothing when it is absent.
 */
#include "app/main_frame_services.h"

#include "core/error_guard.h"
#include "engine/ai_engine_manager.h"
#include "fleet/window_controller.h"
#include "fleet/window_fleet.h"
#include "hotkey/hot_key_tools.h"
#include "net/index_apis.h"
#include "photoshop/photoshop_setting_manager.h"
#include "platform/process_runner.h"
#include "platform/startup_trace.h"
#include "ui/dialogs/app_upgrade_dialog.h"
#include "ui/uix.h"

MainFrameServices::MainFrameServices(Collaborators collaborators)
    : m_c(std::move(collaborators))
{
}

QCoro::Task<bool> MainFrameServices::hasCurrentEngine()
{
    // A missing engine manager counts as having no current engine.
    if (!m_c.engines)
        co_return false;
    const auto current = co_await m_c.engines->getCurrent();
    co_return current.has_value();
}

void MainFrameServices::checkDefaultPhotoshop()
{
    // Recorded before the test, so the trace shows that the check came due even without a
    // Photoshop manager.
    StartupTrace::record("defaultPhotoshopCheck");
    if (m_c.photoshop)
        m_c.photoshop->checkDefaultPhotoshop();
}

QCoro::Task<BaseResponse<NewVersionEntity>> MainFrameServices::checkVersion(bool isUser)
{
    // The temporary IndexApis lives until the reply is in, because the co_await belongs to the
    // same full expression.
    co_return co_await IndexApis(m_c.netx).checkVersion(isUser);
}

void MainFrameServices::showUpgrade(NewVersionEntity entity)
{
    if (!m_c.uix)
        return;
    AppUpgradeLogic::Collaborators with;
    with.netx = m_c.netx;
    // A plain pointer that passes no ownership: the ProcessRunner must outlast the dialog's use of
    // it.
    with.runner = m_c.runner.get();
    with.os = currentOsFamily();
    with.fallbackFolder = m_c.downloadFallbackFolder;
    // Held weakly, so the dialog's callback does not keep the UIX alive; once it is gone, the text
    // is dropped.
    with.centreToast = [weak = std::weak_ptr<UIX>(m_c.uix)](const QString &text) {
        if (const auto uix = weak.lock())
            uix->showCenterToast(text);
    };
    AppUpgradeDialog::show(m_c.uix, std::move(entity), std::move(with), m_c.texts);
}

void MainFrameServices::toast(const QString &text)
{
    if (m_c.uix)
        m_c.uix->showToast(text);
}

void MainFrameServices::centreToast(const QString &text)
{
    if (m_c.uix)
        m_c.uix->showCenterToast(text);
}

QCoro::Task<QList<int>> MainFrameServices::subWindowIds()
{
    co_return co_await WindowFleet::getAllSubWindowIds();
}

void MainFrameServices::callWindow(int windowId, const QString &method, Json arguments)
{
    // Captured by value, since the call into the tool window can still be running after this
    // method has returned.
    ErrorGuard::spawn("call tool window", [windowId, method, arguments]() -> QCoro::Task<> {
        co_await WindowFleet::invokeMethod(windowId, method, arguments);
    });
}

void MainFrameServices::setAlwaysOnTop(bool on)
{
    const auto controller = WindowController::fromWindowId(0);
    ErrorGuard::spawn("main window on top", [controller, on]() { return controller->setAlwaysOnTop(on); });
}

void MainFrameServices::openAddEngineDialog()
{
    if (m_c.addEngine)
        m_c.addEngine();
}

QCoro::Task<> MainFrameServices::registerHotkeys(bool force)
{
    if (m_c.registerHotkeys)
        co_await m_c.registerHotkeys(force);
}

QCoro::Task<> MainFrameServices::unregisterHotkeys()
{
    // Goes straight to HotKeyTools, so it works even when no registerHotkeys function was
    // supplied.
    co_await HotKeyTools::unregisterAll();
}
