#pragma once

#include "app/main_view.h"
#include "core/page_state.h"

#include <QWidget>

#include <memory>

class I18N;
class IMainFramePorts;
class MainBloc;

// The page of route "index": the main window frame. Makes the frame's logic object, starts it and
// shows its view; registers the window's hot keys while it is shown.
class MainPage : public QWidget {
    Q_OBJECT
public:
    MainPage(std::shared_ptr<IMainFramePorts> ports, std::shared_ptr<I18N> texts, MainPages pages,
             QWidget *parent = nullptr);
    ~MainPage() override;

    // The route's page over the main window's services.
    static QWidget *make(const RouteSettings &settings);

    MainBloc *bloc() const { return m_bloc.get(); }
    MainView *view() const { return m_view; }

private:
    std::shared_ptr<IMainFramePorts> m_ports;
    std::unique_ptr<MainBloc> m_bloc;
    MainView *m_view;
};
