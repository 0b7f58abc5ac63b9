#include "expand/crop_image_page.h"

#include "core/error_guard.h"
#include "core/i18n.h"
#include "core/lang_img_key.h"
#include "engine/ai_panel_manager.h"
#include "expand/extend_image_manager.h"
#include "expand/get_crop_frame_ui.h"
#include "expand/uix_crop_window_ports.h"
#include "fleet/fleet_window_handle.h"
#include "fleet/multi_window_tools.h"
#include "fleet/window_controller.h"
#include "hotkey/hot_key_tools.h"
#include "platform/screen_adapter2.h"
#include "platform/startup_trace.h"
#include "panel/generate_button.h"
#include "toolwin/insert_btn.h"
#include "toolwin/win_widget_util.h"
#include "ui/packaged_picture.h"
#include "ui/tip_dialog_widgets.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

int d(double units)
{
    return qRound(sd(units));
}

} // namespace

CropImagePage::CropImagePage(std::shared_ptr<WindowController> controller, const RouteSettings &route,
                             Services services, QWidget *parent)
    : QWidget(parent)
    , m_texts(services.texts)
{
    setObjectName(QStringLiteral("cropImagePage"));
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor::fromRgba(GetCropFrameUI::groundColour));
    setPalette(colours);

    UixCropWindowPorts::Parts parts;
    parts.uix = services.uix;
    parts.tips = services.tips;
    parts.texts = services.texts;
    parts.holder = services.logic.cycle.holder;
    parts.store = services.logic.store;
    parts.launchWeb = services.launchWeb;
    parts.help = TipDialogWidgets::HelpLinks::section(QStringLiteral("expand"));
    parts.window = [this]() -> QWidget * { return window(); };
    services.logic.ports = std::make_shared<UixCropWindowPorts>(std::move(parts));
    std::shared_ptr<IWindowHandle> handle;
    if (controller)
        handle = std::make_shared<FleetWindowHandle>(controller);
    m_bloc = std::make_unique<CropImageBloc>(route, std::move(handle), std::move(services.logic));

    const CropImageState &state = m_bloc->cropState();
    const QPixmap help = m_texts ? packagedPicture(m_texts->imgFile(LangImgKey::ic_tip2)) : QPixmap();
    m_editor = new GetCropFrameUI(state.editData, *m_bloc, help);
    m_editor->setPicture(state.params.outputFolder + state.params.origin_file_name);

    auto *bar = new QWidget;
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(d(20), d(12), d(20), d(16));
    row->setSpacing(d(16));
    CropImageBloc *logic = m_bloc.get();
    m_advanced = getWinMainBtn(m_texts ? m_texts->text(LangKey::advanced) : QStringLiteral("advanced"), QSizeF(120, 44),
                               QMarginsF(), [logic] { sendEvent(HotkeyAdvance{}); });
    m_advanced->setObjectName(QStringLiteral("advancedButton"));
    row->addWidget(m_advanced);
    row->addStretch(1);
    m_insert = new InsertBtn(m_texts, false, [logic] {
        ErrorGuard::spawn("insert", [logic]() { return logic->insertHistoryToPS(); });
    });
    m_insert->setObjectName(QStringLiteral("insertButton"));
    row->addWidget(m_insert);
    m_generate = generateAIButton(*m_bloc, m_texts);
    m_generate->setObjectName(QStringLiteral("generateButton"));
    row->addWidget(m_generate);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_editor, 1);
    layout->addWidget(bar);

    connect(m_bloc.get(), &BlocBase::stateChanged, this, &CropImagePage::render);
    // The window's calls come onto the bus, and the main window masks its panel meanwhile.
    MultiWindowTools::installBusHandler();
    MultiWindowTools::sendEventToMain(QStringLiteral("disable_main_control"));
    ErrorGuard::spawn("hot keys", [] { return HotKeyTools::registerHotkeys(); });
    render();
    m_bloc->add(CropImageInitEvent{});
}

CropImagePage::~CropImagePage()
{
    m_bloc->close();
}

void CropImagePage::render()
{
    const CropImageState &state = m_bloc->cropState();
    m_insert->setEnabledLook(state.selectedItem.has_value());
    m_editor->update();
    if (state.viewStat == ViewStat::INITED && !m_reported) {
        m_reported = true;
        StartupTrace::record("page", Json{{"kind", "CROP_IMG"}, {"windowId", CropImageBloc::windowId}});
    }
}
