/*
 * Puts the window together: the screen's ports go into the logic's collaborators, the logic object
 * is made from these, and the view is built over that object. The start event is added last, when
 * the view and the page already listen for state changes, so neither misses what it sets off.
 * After that the page hands out widgets of the view and writes one startup record.
 */
#include "expand/crop_image_page.h"

#include "core/error_guard.h"
#include "core/json.h"
#include "expand/crop_image_view.h"
#include "expand/extend_image_manager.h"
#include "expand/extend_image_panel_page.h"
#include "expand/uix_crop_window_ports.h"
#include "fleet/fleet_window_handle.h"
#include "fleet/window_controller.h"
#include "hotkey/hot_key_tools.h"
#include "platform/startup_trace.h"
#include "toolwin/insert_btn.h"
#include "ui/dialogs/tip_dialog_widgets.h"

#include <QVBoxLayout>

CropImagePage::CropImagePage(std::shared_ptr<WindowController> controller, const RouteSettings &route,
                             Services services, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("cropImagePage"));
    UixCropWindowPorts::Parts parts;
    parts.uix = services.uix;
    parts.tips = services.tips;
    parts.texts = services.texts;
    // Holder and store must be read here, because services.logic is moved into the logic object
    // below.
    parts.holder = services.logic.cycle.holder;
    parts.store = services.logic.store;
    parts.web = services.web;
    parts.help = TipDialogWidgets::HelpLinks::section(QStringLiteral("expand"));
    // Asked at each call, since the page may not yet be in its final top-level window while the
    // constructor runs.
    parts.window = [this]() -> QWidget * { return window(); };
    services.logic.ports = std::make_shared<UixCropWindowPorts>(std::move(parts));
    std::shared_ptr<IWindowHandle> handle;
    if (controller)
        handle = std::make_shared<FleetWindowHandle>(controller);
    m_bloc = std::make_unique<CropImageBloc>(route, std::move(handle), std::move(services.logic));

    CropImageView::Services with;
    with.texts = services.texts;
    with.loader = services.loader;
    with.tips = services.tips;
    with.web = services.web;
    with.panel.openPromptWords = std::move(services.openPromptWords);
    m_view = new CropImageView(*m_bloc, std::move(controller), std::move(with));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);

    connect(m_bloc.get(), &BlocBase::stateChanged, this, &CropImagePage::render);
    ErrorGuard::spawn("hot keys", [] { return HotKeyTools::registerHotkeys(); });
    m_bloc->add(CropImageInitEvent{});
}

// The logic object is a member, so it is destroyed before QWidget's destructor deletes the child
// view. Nothing in the view's teardown may use it.
CropImagePage::~CropImagePage()
{
    m_bloc->close();
}

GetCropFrameUI *CropImagePage::editor() const
{
    return m_view->editor();
}

QWidget *CropImagePage::generateButton() const
{
    return m_view->panel()->view()->generateButton();
}

InsertBtn *CropImagePage::insertButton() const
{
    return m_view->panel()->view()->insertButton();
}

QWidget *CropImagePage::advancedButton() const
{
    return m_view->panel()->view()->advancedButton();
}

void CropImagePage::render()
{
    // The flag limits this to one record, however many state changes follow with INITED.
    if (m_bloc->cropState().viewStat == ViewStat::INITED && !m_reported) {
        m_reported = true;
        StartupTrace::record("page", Json{{"kind", "CROP_IMG"}, {"windowId", CropImageBloc::windowId}});
    }
}

#include "moc_crop_image_page.cpp"
