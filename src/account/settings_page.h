#pragma once

#include "account/settings_bloc.h"
#include "account/settings_view.h"

#include <QWidget>

#include <memory>

class I18N;

// The main frame's second page: makes the settings screen's logic object with the main page's
// route settings, starts it and shows its view.
class SettingsPage : public QWidget {
    Q_OBJECT
public:
    SettingsPage(RouteSettings settings, SettingsBloc::Collaborators collaborators, std::shared_ptr<I18N> texts,
                 SettingsView::Actions actions, QWidget *parent = nullptr);
    ~SettingsPage() override;

    // The page over the main window's services.
    static QWidget *make(const RouteSettings &settings);

    SettingsBloc *bloc() const { return m_bloc.get(); }
    SettingsView *view() const { return m_view; }

private:
    std::unique_ptr<SettingsBloc> m_bloc;
    SettingsView *m_view;
};
