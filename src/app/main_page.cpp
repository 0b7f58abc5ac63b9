/*
 * Assembles the main window's page. make() gathers services from the registry into
 * MainFrameServices and the page factories, and the constructor joins those ports to a MainBloc
 * and the MainView that displays it. The page's lifetime brackets the hot keys: they are
 * registered on construction and unregistered on destruction. Start-up must have filled the
 * registry before make() runs, since only the texts and the panel services are tested for
 * presence.
 */
#include "app/main_page.h"

#include "account/settings_page.h"
#include "app/main_bloc.h"
#include "app/main_frame_services.h"
#include "core/i18n.h"
#include "core/service_registry.h"
#include "core/string_extensions.h"
#include "engine/ai_engine_manager.h"
#include "engine/ai_factory.h"
#include "enginewin/ai_conn_settings_page.h"
#include "hotkey/hot_key_tools.h"
#include "net/netx.h"
#include "panel/generation_panel_page.h"
#include "panel/generation_panel_services.h"
#include "photoshop/photoshop_setting_manager.h"
#include "platform/process_runner.h"
#include "ui/dialogs/tip_dialog_widgets.h"
#include "ui/uix.h"
#include "ui/web_link_opener.h"
#include "winkit/i_engine_window_link.h"

#include <QVBoxLayout>

// The initialisers build on one another: the bloc reads m_ports and the view takes the bloc's
// pointer. The class must therefore declare m_ports before m_bloc and m_bloc before m_view.
MainPage::MainPage(std::shared_ptr<IMainFramePorts> ports, std::shared_ptr<I18N> texts, MainPages pages, QWidget *parent)
    : QWidget(parent)
    , m_ports(std::move(ports))
    , m_bloc(std::make_unique<MainBloc>(m_ports))
    , m_view(new MainView(m_bloc.get(), std::move(texts), std::move(pages), this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    // The coroutine holds its own share of the ports, so registration can finish even if the page
    // is destroyed meanwhile.
    ErrorGuard::spawn("hot keys", [ports = m_ports]() { return ports->registerHotkeys(false); });
    // Added last, when the view already exists to show the states that follow.
    m_bloc->add(MainInitEvent{});
}

MainPage::~MainPage()
{
    // Closed first, which drops the pending Photoshop timer handle before the keys are released.
    m_bloc->close();
    ErrorGuard::spawn("hot keys", [ports = m_ports]() { return ports->unregisterHotkeys(); });
}

QWidget *MainPage::make(const RouteSettings &settings)
{
    auto &registry = ServiceRegistry::instance();
    const std::shared_ptr<I18N> texts = registry.has<I18N>() ? registry.of<I18N>() : nullptr;
    MainFrameServices::Collaborators with;
    with.engines = registry.of<AIEngineManager>();
    with.photoshop = registry.of<PhotoshopSettingManager>();
    // Collaborators holds NetX by value, so this copies the registry's object where the other
    // services are shared.
    with.netx = *registry.of<NetX>();
    with.uix = registry.of<UIX>();
    if (texts)
        with.texts = DialogTexts::fromI18N(texts);
    with.runner = registry.of<ProcessRunner>();
    with.downloadFallbackFolder = StringExtensions::getNativePath(QStringLiteral("Download"));
    // A new Stable Diffusion entry; the dialog's successful connection tells the frame itself.
    AiConnSettingsBloc::Collaborators dialog;
    // The dialog works on the same engine manager that hasCurrentEngine() asks.
    dialog.engines = with.engines;
    dialog.factory = registry.of<AIFactory>();
    dialog.link = registry.of<IEngineWindowLink>();
    dialog.uix = with.uix;
    dialog.dialogs = registry.of<TipDialogWidgets>();
    dialog.texts = texts;
    dialog.web = registry.of<WebLinkOpener>();
    // Captures a copy of the whole set, so each field has to be filled in above this line. The
    // copy keeps those services alive as long as the function exists, and each call opens the
    // dialog on a fresh entry.
    with.addEngine = [dialog] {
        AiConnSettingsPage::open(std::make_shared<AIEngineItemEntity>(AIEngineItemEntity::newDefEntity()), true, dialog);
    };
    with.registerHotkeys = [](bool force) { return HotKeyTools::registerHotkeys(force); };
    MainPages pages;
    // A window whose start-up filed no panel services has no generation page.
    pages.generation = []() -> QWidget * {
        // Looked up when the page is built, not when make() runs; without panel services an empty
        // widget takes the page's place.
        auto &registry = ServiceRegistry::instance();
        return registry.has<GenerationPanelServices>() ? new GenerationPanelPage(registry) : new QWidget;
    };
    // The settings page takes the main page's route settings.
    pages.settings = [settings] { return SettingsPage::make(settings); };
    // The collaborators are moved only here, because the dialog's set above still copies the
    // engines and the UIX out of them.
    return new MainPage(std::make_shared<MainFrameServices>(std::move(with)), texts, std::move(pages));
}

#include "moc_main_page.cpp"
