/*
 * Creates the logic object before the screen that refers to it, fills the page with that screen
 * and then queues the first event; teardown runs in the opposite order.
 */
#include "enginewin/ai_engine_list_page.h"

#include "enginewin/ai_engine_list_view.h"
#include "fleet/fleet_window_handle.h"
#include "fleet/window_controller.h"

#include <QVBoxLayout>

// m_texts and m_web are declared before m_bloc, so they are copied before collaborators is moved
// from.
AiEngineListPage::AiEngineListPage(std::shared_ptr<WindowController> controller, const RouteSettings &route,
                                   AiEngineListBloc::Collaborators collaborators, QWidget *parent)
    : QWidget(parent)
    , m_texts(collaborators.texts)
    , m_web(collaborators.web)
    , m_bloc(std::make_unique<AiEngineListBloc>(
          route, controller ? std::make_shared<FleetWindowHandle>(controller) : nullptr, std::move(collaborators)))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_view = new AiEngineListView(*m_bloc, std::move(controller), m_texts, m_web, this);
    layout->addWidget(m_view);
    m_bloc->add(AiEngineListInitEvent{});
}

AiEngineListPage::~AiEngineListPage()
{
    // The view holds a reference to *m_bloc. As a child of this widget it would otherwise be
    // deleted after the member.
    delete m_view;
    m_bloc->close();
}

#include "moc_ai_engine_list_page.cpp"
