#pragma once

#include "panel/panel_ports.h"
#include "winkit/save_path_chooser.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class AccountManager;
class AIPanelManager;
class CmdUtils;
class I18N;
class PhotoshopSettingManager;
class PsDialogs;
class TipDialogWidgets;
class UIX;

// The main window's side of the generation panel's ports: the Photoshop gate and its dialogs,
// the toasts and notices, the window and its tool windows, the account's lists and the save
// dialog. Each holds what it needs of the window's services, handed in by the composition root.

// The installations store, the gate's rule over its probes and the Photoshop dialogs.
class PanelPhotoshopGate : public IPhotoshopGate {
public:
    PanelPhotoshopGate(std::shared_ptr<PhotoshopSettingManager> store, std::shared_ptr<CmdUtils> cmd,
                       std::shared_ptr<AIPanelManager> holder, std::function<std::shared_ptr<PsDialogs>()> dialogs);
    QCoro::Task<bool> isEmptyConfig() override;
    void showNoPhotoshopDialog() override;
    QCoro::Task<> showNotAnsweringDialog() override;
    QCoro::Task<> check8li() override;
    QCoro::Task<> reload() override;

private:
    std::shared_ptr<PhotoshopSettingManager> m_store;
    std::shared_ptr<CmdUtils> m_cmd;
    std::shared_ptr<AIPanelManager> m_holder;
    std::function<std::shared_ptr<PsDialogs>()> m_dialogs;
};

// Toasts and dialogs over the window's UIX.
class PanelUixDialogs : public IPanelDialogs {
public:
    PanelUixDialogs(std::shared_ptr<UIX> uix, std::shared_ptr<TipDialogWidgets> tips);
    void toast(const QString &text) override;
    void bottomToast(const QString &text) override;
    void showAIFailDialog() override;
    void showNoControlNetDialog() override;
    void showUploadFailDialog() override;
    void showNoticeDialog(const QString &text) override;
    QCoro::Task<bool> confirmChineseText() override;

private:
    std::shared_ptr<UIX> m_uix;
    std::shared_ptr<TipDialogWidgets> m_tips;
};

// The main window's own widget and the tool windows of the window host.
class PanelFleetWindows : public IPanelWindows {
public:
    explicit PanelFleetWindows(std::function<QWidget *()> window);
    void open(const EnumWindow &kind, std::optional<Json> arguments) override;
    bool isMinimized() const override;
    bool hasFocus() const override;
    void minimize() override;
    void focus() override;
    void restore() override;
    void setAlwaysOnTop(bool on) override;
    bool launchWeb(const QString &url) override;

private:
    std::function<QWidget *()> m_window;
};

// The account's forbidden words and the window's hot key set.
class PanelAccountLists : public IPanelLists {
public:
    PanelAccountLists(std::shared_ptr<AccountManager> account, std::function<QCoro::Task<>()> reloadForbidden,
                      std::function<QCoro::Task<QString>()> reloadHotkeys = {});
    QString filterForbidden(const QString &prompt) const override;
    QCoro::Task<> reloadForbiddenWords() override;
    QCoro::Task<QString> reloadHotkeys() override;

private:
    std::shared_ptr<AccountManager> m_account;
    std::function<QCoro::Task<>()> m_reloadForbidden;
    std::function<QCoro::Task<QString>()> m_reloadHotkeys;
};

// The engine entries the panel takes ("mainEngine") and the end of each one's connection test
// ("mainEngineTested"), recorded in the start-up trace for the multi-process tests: they check
// that the engine chosen in the engine list window is the one the main window's panel uses next,
// and a click on generate waits, as a user does, until the panel's engine is connected.
class PanelEngineTrace : public IPanelEngineSink {
public:
    void engineTaken(const QString &reason, const std::optional<AIEngineItemEntity> &entry) override;
    void engineTested(const QString &reason, bool connected) override;
};

// The system's save dialog, opened window-modal (no nested event loop) and awaited.
class QtSavePathChooser : public ISavePathChooser {
public:
    explicit QtSavePathChooser(std::function<QWidget *()> window);
    QCoro::Task<std::optional<QString>> choose(QString suggestedName) override;

private:
    std::function<QWidget *()> m_window;
};
