/*
 * Adapts the calls of the generation panel to the window's own services, mostly by forwarding them
 * and turning absent results into plain defaults. The window and the Photoshop dialogs are reached
 * through functions called at each use, not through stored pointers, so they may appear late or be
 * gone. The methods that wait for an answer are coroutines, and what they need after a wait is
 * kept in their frame or in this object.
 */
#include "app/panel_window_ports.h"

#include "app/ps_gate_dialogs.h"
#include "core/error_guard.h"
#include "core/log_x.h"
#include "engine/ai_panel_manager.h"
#include "fleet/enum_window.h"
#include "fleet/multi_window_launcher.h"
#include "net/account_manager.h"
#include "photoshop/cmd_utils.h"
#include "photoshop/photoshop_setting_manager.h"
#include "photoshop/plugin_checker.h"
#include "photoshop/ps_gate.h"
#include "platform/os_family.h"
#include "platform/startup_trace.h"
#include "platform/web_launcher.h"
#include "ui/dialogs/common_single_dialog.h"
#include "ui/dialogs/ps_dialogs.h"
#include "ui/dialogs/save_file_dialog.h"
#include "ui/dialogs/tip_dialog_widgets.h"
#include "ui/uix.h"


PanelPhotoshopGate::PanelPhotoshopGate(std::shared_ptr<PhotoshopSettingManager> store, std::shared_ptr<CmdUtils> cmd,
                                       std::shared_ptr<AIPanelManager> holder,
                                       std::function<std::shared_ptr<PsDialogs>()> dialogs)
    : m_store(std::move(store))
    , m_cmd(std::move(cmd))
    , m_holder(std::move(holder))
    , m_dialogs(std::move(dialogs))
{
}

QCoro::Task<bool> PanelPhotoshopGate::isEmptyConfig()
{
    co_return m_store->isEmptyConfig();
}

// The dialogs are looked up at the moment of the call; if there are none, nothing is shown.
void PanelPhotoshopGate::showNoPhotoshopDialog()
{
    if (const std::shared_ptr<PsDialogs> dialogs = m_dialogs())
        showPsGateDialog(*dialogs, PsGateDialog::noPs);
}

QCoro::Task<> PanelPhotoshopGate::showNotAnsweringDialog()
{
    // The plug-in did not answer: the gate's rule picks the dialog from the plug-in file and the
    // Photoshop process.
    const std::shared_ptr<PhotoshopSettingManager> store = m_store;
    const std::shared_ptr<CmdUtils> cmd = m_cmd;
    // The first two probes are fixed at true and false, so only the last two can change the
    // outcome. Their closures own the store and the command object, which therefore stay alive
    // while the check is awaited.
    PsGate gate({[]() -> QCoro::Task<bool> { co_return true; }, []() -> QCoro::Task<bool> { co_return false; },
                 [store]() -> QCoro::Task<bool> { co_return PluginChecker(currentOsFamily()).checkPlugFileExist(store->getCurrent()); },
                 [cmd]() -> QCoro::Task<bool> { co_return co_await cmd->checkPsProcess(); }});
    const PsGateDialog dialog = co_await gate.check(PsGateAction::insert);
    // Looked up after the await, so that dialogs which came or went during the check are seen as
    // they are now. This object must still exist at that point.
    if (const std::shared_ptr<PsDialogs> dialogs = m_dialogs())
        showPsGateDialog(*dialogs, dialog);
}

// A failed plug-in install is only logged, and other failures pass silently; the caller gets no
// result and goes on either way.
QCoro::Task<> PanelPhotoshopGate::check8li()
{
    // A plug-in folder that cannot be made leaves the generation to Photoshop's own answer.
    if (m_store->check8li().failure == PhotoshopSettingManager::Failure::pluginInstall)
        LogX::e(QStringLiteral("插件安装失败：无法创建 Plug-ins 目录"));
    co_return;
}

QCoro::Task<> PanelPhotoshopGate::reload()
{
    m_store->getCurrent();
    co_return;
}

PanelUixDialogs::PanelUixDialogs(std::shared_ptr<UIX> uix, std::shared_ptr<TipDialogWidgets> tips)
    : m_uix(std::move(uix))
    , m_tips(std::move(tips))
{
}

void PanelUixDialogs::toast(const QString &text)
{
    m_uix->showCenterToast(text);
}

void PanelUixDialogs::bottomToast(const QString &text)
{
    m_uix->showToast(text);
}

void PanelUixDialogs::showAIFailDialog()
{
    m_tips->showAIFailTipDialog();
}

void PanelUixDialogs::showNoControlNetDialog()
{
    m_tips->showNoControlNetTipDialog();
}

void PanelUixDialogs::showUploadFailDialog()
{
    m_tips->showUploadFailTipDialog();
}

void PanelUixDialogs::showNoticeDialog(const QString &text)
{
    m_uix->showDialog(new CommonSingleDialog(text, m_tips->texts().of(LangKey::confirm), {}, true, m_tips->texts(),
                                             TipDialogWidgets::closeTopOf(m_uix)));
}

// Asks the user and reports true only for an explicit yes; a dialog that ends without an answer
// counts as no.
QCoro::Task<bool> PanelUixDialogs::confirmChineseText()
{
    // The panel keeps its own flag (AIPanelManager::isOpenTipDialog); these only satisfy the
    // dialog's one-per-window rule, which the panel already keeps.
    bool panelOpen = false;
    bool cropOpen = false;
    // The copy keeps the dialogs' owner alive until the answer arrives, even if this object is
    // dropped meanwhile.
    const std::shared_ptr<TipDialogWidgets> tips = m_tips;
    const std::optional<bool> answer = co_await tips->showChineseTextDialog({panelOpen, cropOpen});
    co_return answer.value_or(false);
}

PanelFleetWindows::PanelFleetWindows(std::function<QWidget *()> window)
    : m_window(std::move(window))
{
}

// Returns without waiting for the launch, which runs under the error guard. The kind and arguments
// are therefore copied into the closure instead of referring to the caller's. Missing arguments
// are sent as a JSON null.
void PanelFleetWindows::open(const EnumWindow &kind, std::optional<Json> arguments)
{
    ErrorGuard::spawn("PanelFleetWindows::open", [kind, args = arguments.value_or(Json())]() {
        return MultiWindowLauncher::launchMultiWindow(kind, args);
    });
}

// Without a window this and hasFocus both answer false, so false here does not prove that a window
// is on screen.
bool PanelFleetWindows::isMinimized() const
{
    const QWidget *window = m_window();
    return window && window->isMinimized();
}

bool PanelFleetWindows::hasFocus() const
{
    // A window manager may leave a minimised window marked active: it has no focus to give.
    const QWidget *window = m_window();
    return window && window->isActiveWindow() && !window->isMinimized();
}

void PanelFleetWindows::minimize()
{
    if (QWidget *window = m_window())
        window->showMinimized();
}

void PanelFleetWindows::focus()
{
    // Raising a minimised window leaves it minimised: it is restored first.
    if (QWidget *window = m_window()) {
        // Only the minimised bit is cleared, so a window that was maximised before it was
        // minimised comes back maximised.
        if (window->isMinimized())
            window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
        window->show();
        window->raise();
        window->activateWindow();
    }
}

// Unlike focus, this also ends a maximised or full-screen state, and it does not raise or activate
// the window.
void PanelFleetWindows::restore()
{
    if (QWidget *window = m_window())
        window->showNormal();
}

void PanelFleetWindows::setAlwaysOnTop(bool on)
{
    QWidget *window = m_window();
    if (!window)
        return;
    // Changing a window flag makes Qt hide the window, so its visibility is read first and a
    // visible one is shown again. One that was hidden stays hidden and only takes the flag.
    const bool shown = window->isVisible();
    window->setWindowFlag(Qt::WindowStaysOnTopHint, on);
    if (shown)
        window->show();
}

bool PanelFleetWindows::launchWeb(const QString &url)
{
    // The launcher's optional is empty on success, hence the negation: a held value gives false.
    return !WebLauncher().launchWeb(url).has_value();
}

PanelAccountLists::PanelAccountLists(std::shared_ptr<AccountManager> account,
                                     std::function<QCoro::Task<>()> reloadForbidden,
                                     std::function<QCoro::Task<QString>()> reloadHotkeys)
    : m_account(std::move(account))
    , m_reloadForbidden(std::move(reloadForbidden))
    , m_reloadHotkeys(std::move(reloadHotkeys))
{
}

// Without an account the prompt comes back unfiltered.
QString PanelAccountLists::filterForbidden(const QString &prompt) const
{
    return m_account ? m_account->checkMinGanCi(prompt) : prompt;
}

QCoro::Task<> PanelAccountLists::reloadForbiddenWords()
{
    if (m_reloadForbidden)
        co_await m_reloadForbidden();
}

// The reload function is optional: when none was given the answer is an empty string, just as
// reloadForbiddenWords then does nothing.
QCoro::Task<QString> PanelAccountLists::reloadHotkeys()
{
    if (!m_reloadHotkeys)
        co_return QString();
    co_return co_await m_reloadHotkeys();
}

// A missing entry is recorded with an empty id and host instead of leaving the keys out, so a
// reader finds the same four keys in either case.
void PanelEngineTrace::engineTaken(const QString &reason, const std::optional<AIEngineItemEntity> &entry)
{
    // The generation panel lives only in the main window, window 0.
    StartupTrace::record("mainEngine", Json{{"windowId", 0},
                                            {"reason", reason.toStdString()},
                                            {"id", entry ? entry->id.toStdString() : std::string()},
                                            {"host", entry ? entry->connectionHost().toStdString() : std::string()}});
}

// Carries the same window id and reason fields as the record from engineTaken, but no engine id.
void PanelEngineTrace::engineTested(const QString &reason, bool connected)
{
    StartupTrace::record("mainEngineTested", Json{{"windowId", 0}, {"reason", reason.toStdString()}, {"connected", connected}});
}

QtSavePathChooser::QtSavePathChooser(std::function<QWidget *()> window)
    : m_window(std::move(window))
{
}

// The name is taken by value so that it lives in the coroutine frame while the dialog is open. An
// empty optional from the dialog is passed on as it is.
QCoro::Task<std::optional<QString>> QtSavePathChooser::choose(QString suggestedName)
{
    co_return co_await SaveFileDialog::ask(m_window(), suggestedName);
}
