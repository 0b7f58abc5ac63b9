#pragma once

#include "hotkeywin/hotkey_setting_bloc.h"
#include "hotkeywin/hotkey_setting_view.h"

#include <QWidget>

#include <memory>

class HotkeySettingView;
class I18N;
class WindowController;

// The hot key settings window's page, as the window table builds it: its logic object, started at
// once, and its screen.
class HotkeySettingPage : public QWidget {
    Q_OBJECT
public:
    HotkeySettingPage(std::shared_ptr<WindowController> controller, const RouteSettings &route,
                      HotkeySettingBloc::Collaborators collaborators, std::shared_ptr<I18N> texts,
                      HotkeySettingView::Hooks hooks, QWidget *parent = nullptr);
    ~HotkeySettingPage() override;

    HotkeySettingBloc &bloc() const { return *m_bloc; }
    HotkeySettingView *view() const { return m_view; }

private:
    std::unique_ptr<HotkeySettingBloc> m_bloc;
    HotkeySettingView *m_view;
};
