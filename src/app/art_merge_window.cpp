/*
 * Builds the page of one tool window by taking shared services out of the process-wide registry
 * and wiring them into the page's nested collaborator structs. The logic part is filled first,
 * because the style browser's ports and collaborators reuse the engines, factory, holder and log
 * of its cycle. The page is made last, so whatever needs its top-level window looks it up through
 * a shared guarded pointer that stays empty until then. After that the function has no further
 * part: the page works through the stored lambdas.
 */
#include "app/art_merge_window.h"

#include "app/panel_window_ports.h"
#include "core/error_guard.h"
#include "core/i18n.h"
#include "core/service_registry.h"
#include "engine/engine_file_gate.h"
#include "fleet/fleet_window_handle.h"
#include "fleet/multi_window_tools.h"
#include "fleet/window_controller.h"
#include "fusion/advance_dialog.h"
#include "fusion/art_merge_page.h"
#include "fusion/art_style_manager.h"
#include "fusion/style_browser_ports.h"
#include "photoshop/grpc_window_channel.h"
#include "photoshop/i_usage_log_sink.h"
#include "photoshop/ps_client.h"
#include "platform/platform_manager.h"
#include "toolwin/ai_tool_window_services.h"
#include "ui/dialogs/dialog_overlay.h"
#include "ui/dialogs/tip_dialog_widgets.h"
#include "ui/uix.h"
#include "ui/web_link_opener.h"

#include <QPointer>

QWidget *artMergeWindowPage(std::shared_ptr<WindowController> controller, const std::optional<RouteSettings> &route)
{
    auto &registry = ServiceRegistry::instance();
    const std::shared_ptr<AIToolWindowServices> tool = registry.of<AIToolWindowServices>();
    const std::shared_ptr<I18N> texts = registry.of<I18N>();
    const std::shared_ptr<UIX> uix = registry.of<UIX>();
    const std::shared_ptr<ArtStyleManager> styles = registry.of<ArtStyleManager>();
    const std::shared_ptr<GrpcWindowChannel> channel = registry.of<GrpcWindowChannel>();
    const std::shared_ptr<PSClient> ps = registry.of<PSClient>();
    const std::shared_ptr<PlatformManager> platform = registry.of<PlatformManager>();
    // Without a controller the cycle is still asked for under an id, 40, while the window handle
    // further down stays null.
    const int windowId = controller ? controller->windowId() : 40;
    const QUrl help = TipDialogWidgets::HelpLinks::section(QStringLiteral("art-fusion"));
    // The page's top-level widget, once the page is there.
    const auto page = std::make_shared<QPointer<QWidget>>();
    // Looked up anew at each call, since the lambda is handed out before the page exists. It gives
    // null until the page is made and again once the page is destroyed, because QPointer clears
    // itself.
    const auto topWindow = [page]() -> QWidget * { return *page ? (*page)->window() : nullptr; };

    ArtMergePage::Services services;
    ArtMergeBloc::Collaborators &logic = services.logic;
    logic.cycle = tool->cycleFor(windowId, AIOperateKey::art_fusion);
    logic.styles = styles;
    logic.ps = ps;
    logic.savePaths = std::make_shared<QtSavePathChooser>(topWindow);
    // The logic wants a plain call while closing is a coroutine, so it is spawned and the caller
    // goes on without its result.
    logic.closeTopDialog = [uix] { ErrorGuard::spawn("close dialog", [uix]() { return uix->closeDialog(); }); };
    logic.isDragResizeEnabled = [platform]() -> QCoro::Task<bool> {
        // The capture belongs to the lambda object, not to the coroutine's frame. It is read
        // before the first suspension; code added after the await would need a copy of its own.
        auto asking = platform->isDragResizeEnabled();
        co_return co_await asking;
    };

    StyleBrowserPorts::Parts ports;
    ports.uix = uix;
    ports.loader = tool->images;
    ports.texts = texts;
    ports.window = topWindow;
    ports.tellMainWindow = [](const QString &method) { MultiWindowTools::sendEventToMain(method); };
    // The log is copied here, so the cycle must be assigned before this point. A cycle without a
    // log drops the event.
    ports.logUsage = [log = logic.cycle.ownLog](const QString &event, const QString &value) {
        if (log)
            log->send(event, value);
    };
    const std::shared_ptr<const WebLinkOpener> web = tool->web;
    ports.showAdvancedDialog = [uix, texts, web, help](MoreStyleBloc &bloc) {
        // The dialog's close action has to exist before showDialog returns the overlay it
        // dismisses. Both share this pointer, which is filled afterwards.
        auto overlay = std::make_shared<QPointer<DialogOverlay>>();
        AdvanceDialog::Collaborators with;
        with.texts = texts;
        with.close = [overlay] {
            if (*overlay)
                (*overlay)->dismiss();
        };
        with.web = web;
        with.help = help;
        *overlay = uix->showDialog(new AdvanceDialog(bloc, with), false);
    };

    MoreStyleBloc::Collaborators &browser = services.view.browser.browser;
    browser.styles = styles;
    browser.categories = [channel]() -> QCoro::Task<QList<MixType>> {
        auto asking = channel->getMixStyleList();
        co_return co_await asking;
    };
    browser.engines = logic.cycle.engines;
    browser.factory = logic.cycle.factory;
    browser.holder = logic.cycle.holder;
    browser.ps = ps;
    browser.files = registry.of<EngineFileGate>();
    browser.ports = std::make_shared<StyleBrowserPorts>(ports);
    services.view.browser.texts = texts;
    services.view.browser.images = tool->images;
    services.view.browser.tips = registry.of<TipDialogWidgets>();
    services.view.texts = texts;
    services.view.images = tool->images;
    services.view.controller = controller;
    services.view.web = web;
    services.view.help = help;
    services.window = controller ? std::make_shared<FleetWindowHandle>(controller) : nullptr;
    // `logic` and `browser` refer into `services`, which is moved away here, so neither may be
    // used below.
    auto *made = new ArtMergePage(route, std::move(services));
    *page = made;
    return made;
}
