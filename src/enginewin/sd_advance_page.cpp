/*
 * Ties the settings window's logic to its screen: the logic object is built first, the view then
 * connects to it, and only after that does the init event go in.
 */
#include "enginewin/sd_advance_page.h"

#include "enginewin/sd_advance_view.h"
#include "fleet/fleet_window_handle.h"
#include "fleet/window_controller.h"

#include <QVBoxLayout>

// Declaration order matters: the texts and the web opener are copied before the collaborators are
// moved from.
SdAdvancePage::SdAdvancePage(std::shared_ptr<WindowController> controller, const RouteSettings &route,
                             SdAdvanceBloc::Collaborators collaborators, QWidget *parent)
    : QWidget(parent)
    , m_texts(collaborators.texts)
    , m_web(collaborators.web)
    , m_bloc(std::make_unique<SdAdvanceBloc>(
          route, controller ? std::make_shared<FleetWindowHandle>(controller) : nullptr, std::move(collaborators)))
{
    setObjectName(QStringLiteral("sdAdvancePage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_view = new SdAdvanceView(*m_bloc, std::move(controller), m_texts, m_web, this);
    layout->addWidget(m_view);
    m_bloc->add(SdAdvanceInitEvent{});
}

SdAdvancePage::~SdAdvancePage()
{
    // The view goes first because it and its callbacks refer to the logic object.
    delete m_view;
    m_bloc->close();
}

#include "moc_sd_advance_page.cpp"
