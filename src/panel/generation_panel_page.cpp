/*
 * Builds the panel's logic object and its view from the registry's services, then passes the state
 * after each change to both the loading wrapper and the view.
 */
#include "panel/generation_panel_page.h"

#include "core/service_registry.h"
#include "panel/generation_panel_services.h"
#include "panel/index_view.h"
#include "ui/loading/loading_page_wrapper.h"
#include "winkit/panel_look.h"

#include <QVBoxLayout>

GenerationPanelPage::GenerationPanelPage(ServiceRegistry &registry, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("generationPanel"));
    m_services = registry.of<GenerationPanelServices>();
    m_bloc = m_services->makeBloc();
    m_view = new IndexView(*m_bloc, *m_services);
    m_wrapper = new LoadingPageWrapper(m_view, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_wrapper);
    connect(m_bloc.get(), &BlocBase::stateChanged, this, &GenerationPanelPage::render);
    // The signal is connected first, so a state change made by this event reaches render().
    m_bloc->add(IndexInitEvent{});
    render();
}

// Members are destroyed before the QWidget base deletes its children, so a wrapper left to the
// base would outlive m_bloc.
GenerationPanelPage::~GenerationPanelPage()
{
    // The view reads the logic object while it goes.
    delete m_wrapper;
}

QSize GenerationPanelPage::sizeHint() const
{
    return {PanelLook::px(PanelLook::designWidth), PanelLook::px(PanelLook::designHeight)};
}

void GenerationPanelPage::render()
{
    m_wrapper->setViewStat(m_bloc->state().viewStat);
    m_view->render();
}

#include "moc_generation_panel_page.cpp"
