#pragma once

#include "fleet/multi_window_listener.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class HotkeyListView;
class HotkeySettingBloc;
class I18N;
class LoadingPageWrapper;
class QLabel;
class WindowController;

// The hot key settings window's screen: the title bar, the rows, Cancel and Save, and the link that
// restores the built-in set. It renders its logic object's state and turns the user's input into
// its events; it starts and ends the window's hot keys and tells the main window it opened.
class HotkeySettingView : public QWidget, public MultiWindowListener {
    Q_OBJECT
public:
    static constexpr const char16_t *title = u"快捷键";
    static constexpr const char16_t *restoreText = u"恢复快捷键默认设置";
    static constexpr const char16_t *unchangedText = u"当前未修改快捷键";

    struct Hooks {
        std::function<void(const QString &text)> toast;
        // The window's own hot keys: registered when the screen starts, dropped when it ends.
        std::function<QCoro::Task<>()> registerHotkeys;
        std::function<QCoro::Task<>()> unregisterHotkeys;
    };

    HotkeySettingView(HotkeySettingBloc &bloc, std::shared_ptr<WindowController> controller,
                      std::shared_ptr<I18N> texts, Hooks hooks, QWidget *parent = nullptr);
    ~HotkeySettingView() override;

    HotkeyListView *list() const { return m_list; }
    QWidget *saveButton() const { return m_save; }
    QWidget *cancelButton() const { return m_cancel; }
    QWidget *restoreLink() const { return m_restore; }
    QWidget *toolbar() const { return m_toolbar; }
    // Whether Save shows as the action it offers now.
    bool saveActive() const;

    void onWindowFocus() override;
    void onWindowResized() override;
    void onWindowMove() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void render();
    // For the process tests: the rows and controls where the window shows them.
    void recordLayout();

    HotkeySettingBloc &m_bloc;
    std::shared_ptr<WindowController> m_controller;
    std::shared_ptr<I18N> m_texts;
    Hooks m_hooks;
    QWidget *m_toolbar = nullptr;
    LoadingPageWrapper *m_wrapper = nullptr;
    HotkeyListView *m_list = nullptr;
    QWidget *m_cancel = nullptr;
    QWidget *m_save = nullptr;
    QWidget *m_restore = nullptr;
    std::string m_recorded;
};
