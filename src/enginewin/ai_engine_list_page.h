#pragma once

#include "enginewin/ai_engine_list_bloc.h"

#include <QWidget>

#include <memory>

class AiEngineListView;
class I18N;
class WebLinkOpener;
class WindowController;

// The engine list window's page, as the window table builds it: its logic object, started at once,
// and its screen.
class AiEngineListPage : public QWidget {
    Q_OBJECT
public:
    AiEngineListPage(std::shared_ptr<WindowController> controller, const RouteSettings &route,
                     AiEngineListBloc::Collaborators collaborators, QWidget *parent = nullptr);
    ~AiEngineListPage() override;

    AiEngineListBloc &bloc() const { return *m_bloc; }
    AiEngineListView *view() const { return m_view; }

private:
    std::shared_ptr<I18N> m_texts;
    std::shared_ptr<const WebLinkOpener> m_web;
    std::unique_ptr<AiEngineListBloc> m_bloc;
    AiEngineListView *m_view;
};
