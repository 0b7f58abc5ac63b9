/*
 * Builds the panel's logic object and its view, lets the view fill the page without margins, and
 * closes the logic when the page goes.
 */
#include "expand/extend_image_panel_page.h"

#include "expand/crop_image_bloc.h"
#include "fleet/multi_window_tools.h"

#include <QVBoxLayout>

ExtendImagePanelPage::ExtendImagePanelPage(CropImageBloc &parentBloc, ExtendImagePanelBloc::Collaborators collaborators,
                                           ExtendImagePanelView::Services services, QWidget *parent)
    : QWidget(parent)
    , m_bloc(std::make_unique<ExtendImagePanelBloc>(parentBloc, std::move(collaborators)))
{
    setObjectName(QStringLiteral("extendImagePanel"));
    m_view = new ExtendImagePanelView(*m_bloc, parentBloc, std::move(services));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    // The prompt words window answers through the window's calls, which come onto the bus.
    MultiWindowTools::installBusHandler();
    // Sent last: the view's constructor has connected to the logic's state changes by now, so it
    // can draw the state this event emits.
    m_bloc->add(ExtendImagePanelInitEvent{});
}

ExtendImagePanelPage::~ExtendImagePanelPage()
{
    m_bloc->close();
}

#include "moc_extend_image_panel_page.cpp"
