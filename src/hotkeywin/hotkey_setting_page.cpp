/*
 * Builds the logic object first and the view on top of it, and takes them down in the reverse
 * order, because the view keeps a plain reference to the logic object.
 */
#include "hotkeywin/hotkey_setting_page.h"

#include "fleet/fleet_window_handle.h"
#include "fleet/window_controller.h"

#include <QVBoxLayout>

HotkeySettingPage::HotkeySettingPage(std::shared_ptr<WindowController> controller, const RouteSettings &route,
                                     HotkeySettingBloc::Collaborators collaborators, std::shared_ptr<I18N> texts,
                                     HotkeySettingView::Hooks hooks, QWidget *parent)
    : QWidget(parent)
{
    if (!collaborators.listController)
        collaborators.listController = std::make_shared<HotkeyListController>();
    m_bloc = std::make_unique<HotkeySettingBloc>(
        route, controller ? std::make_shared<FleetWindowHandle>(controller) : nullptr, std::move(collaborators));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_view = new HotkeySettingView(*m_bloc, std::move(controller), std::move(texts), std::move(hooks), this);
    layout->addWidget(m_view);
    // Added once the view is connected to stateChanged, so the changes that loading causes reach
    // the screen.
    m_bloc->add(HotkeySettingInitEvent{});
}

HotkeySettingPage::~HotkeySettingPage()
{
    // Left to QWidget, the child view would outlive m_bloc, which its reference points to.
    delete m_view;
    m_bloc->close();
}

#include "moc_hotkey_setting_page.cpp"
