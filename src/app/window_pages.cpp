// WindowPages: the page each tool window kind opens on, built on the window's services.

#include "app/window_pages.h"

#include "app/art_merge_window.h"
#include "app/startup_services.h"
#include "core/constants.h"
#include "core/error_guard.h"
#include "core/i18n.h"
#include "core/log_x.h"
#include "core/service_registry.h"
#include "engine/ai_engine_manager.h"
#include "engine/ai_factory.h"
#include "enginewin/ai_conn_settings_page.h"
#include "enginewin/ai_engine_list_page.h"
#include "enginewin/sd_advance_page.h"
#include "expand/crop_image_page.h"
#include "expand/extend_image_manager.h"
#include "fleet/multi_window_launcher.h"
#include "fleet/multi_window_tools.h"
#include "fleet/window_controller.h"
#include "fleet/window_fleet.h"
#include "fleet/window_table.h"
#include "hotkey/hot_key_tools.h"
#include "hotkey/hotkey_setting_manager.h"
#include "hotkeywin/hotkey_setting_page.h"
#include "model/global_data_manager.h"
#include "model/prompt_manager.h"
#include "net/account_manager.h"
#include "net/assets_manager.h"
#include "net/i_main_window_params.h"
#include "net/index_apis.h"
#include "net/netx.h"
#include "net/prompt_apis.h"
#include "photoshop/grpc_window_channel.h"
#include "photoshop/photoshop_setting_manager.h"
#include "photoshop/ps_client.h"
#include "platform/platform_manager.h"
#include "platform/system_info.h"
#include "prompts/i_prompt_window_link.h"
#include "prompts/prompt_history_container.h"
#include "prompts/prompt_word_edit_page.h"
#include "toolwin/ai_tool_window_services.h"
#include "toolwin/photo_shop_setting_view.h"
#include "toolwin/test_page_view.h"
#include "ui/dialogs/tip_dialog_widgets.h"
#include "ui/loading/loading_manager.h"
#include "ui/pictures/image_loader_x.h"
#include "ui/uix.h"
#include "ui/web_link_opener.h"
#include "ui/window/sub_window_drag_to_resize_area.h"
#include "winkit/i_engine_window_link.h"

#include <QClipboard>
#include <QGuiApplication>

#include <functional>
#include <memory>

namespace {

// What the engine tool windows take from the window's registry.
EngineWindowServices engineWindowServices(std::shared_ptr<IMainWindowLink> mainWindow, bool dragResizeEnabled)
{
    // The lookups run when a page is built, so these services must have been filed by then.
    auto &registry = ServiceRegistry::instance();
    EngineWindowServices services;
    services.engines = registry.of<AIEngineManager>();
    services.factory = registry.of<AIFactory>();
    services.link = registry.of<IEngineWindowLink>();
    services.mainWindow = std::move(mainWindow);
    services.uix = registry.of<UIX>();
    services.loading = registry.of<LoadingManager>();
    services.texts = registry.of<I18N>();
    services.web = registry.of<WebLinkOpener>();
    services.dragResizeEnabled = dragResizeEnabled;
    return services;
}

// The engine list window and the connection dialog it opens, on the window's services.
QWidget *engineListPage(std::shared_ptr<WindowController> controller, const RouteSettings &route,
                        std::shared_ptr<IMainWindowLink> mainWindow, bool dragResizeEnabled)
{
    // The list's services are gathered first and the dialog's are copied from them, so list and
    // dialog work on the same engine manager, factory and link.
    AiEngineListBloc::Collaborators list{engineWindowServices(std::move(mainWindow), dragResizeEnabled), {}};
    AiConnSettingsBloc::Collaborators dialog;
    dialog.engines = list.engines;
    dialog.factory = list.factory;
    dialog.link = list.link;
    dialog.uix = list.uix;
    dialog.dialogs = ServiceRegistry::instance().of<TipDialogWidgets>();
    dialog.texts = list.texts;
    dialog.web = list.web;
    // The dialog's services are captured by value, because this function's locals are long gone
    // when the user opens a dialog. The same set serves each opening.
    list.openDialog = [dialog](std::shared_ptr<AIEngineItemEntity> entity, bool isNew) {
        AiConnSettingsPage::open(std::move(entity), isNew, dialog);
    };
    // The list is moved only now, after the dialog has taken its copies from it and openDialog has
    // been set.
    return new AiEngineListPage(std::move(controller), route, std::move(list));
}

// A coroutine of its own, so what it uses lives in its frame, not in a lambda that may go first.
QCoro::Task<> loadForbiddenWords(std::shared_ptr<AccountManager> account, NetX netx)
{
    co_await account->loadMinGanCiKu(IndexApis(std::move(netx)));
}

// The history tab's panel of the prompt words window, on the window's prompt history,
// forbidden-word list and dialogs.
PromptHistoryTab::PanelMaker promptHistoryPanel(std::shared_ptr<I18N> texts)
{
    auto &registry = ServiceRegistry::instance();
    PromptHistoryContainer::Services services;
    // A plain pointer to a process-wide object: the panel uses the history but must not delete it.
    services.history = &PromptManager::instance();
    services.texts = std::move(texts);
    services.showToast = [uix = registry.of<UIX>()](const QString &text) { uix->showCenterToast(text); };
    services.dialogs = registry.of<TipDialogWidgets>();
    // An account is optional here. Where none is filed, both forbidden-word callbacks stay unset
    // and the rest of the panel's services are still handed over.
    if (registry.has<AccountManager>()) {
        const std::shared_ptr<AccountManager> account = registry.of<AccountManager>();
        // The NetX object is copied when the panel maker is built, not looked up at the time of
        // the call. Passing account and NetX by value gives the coroutine's frame its own copies,
        // so the load does not depend on this closure.
        services.loadForbiddenWords = [account, netx = *registry.of<NetX>()] { return loadForbiddenWords(account, netx); };
        services.isForbidden = [account](const QString &name) { return account->containsMinGan(name); };
    }
    // The maker runs later, when the tab wants its panel, so it carries its own copy of the
    // services. The panel it returns is bound to the page logic passed in at that moment.
    return [services](PromptWordEditBloc &window) { return new PromptHistoryContainer(window, services); };
}

// The prompt words window's page, with what it takes from the window's registry.
QWidget *promptWordsPage(std::shared_ptr<WindowController> controller, const RouteSettings &route,
                         std::shared_ptr<IMainWindowLink> mainWindow, bool dragResizeEnabled)
{
    auto &registry = ServiceRegistry::instance();
    PromptWordEditBloc::Collaborators with;
    with.link = registry.of<IPromptWindowLink>();
    // The main window's parameters are optional: the registry is asked whether they are filed, and
    // null is passed if not.
    with.apis = std::make_shared<PromptApis>(*registry.of<NetX>(),
                                             registry.has<IMainWindowParams>() ? registry.of<IMainWindowParams>() : nullptr);
    with.mainWindow = std::move(mainWindow);
    with.uix = registry.of<UIX>();
    with.texts = registry.of<I18N>();
    with.history = &PromptManager::instance();
    // Looks both stores up anew on each call instead of keeping them. With no captures, the
    // coroutine does not depend on how long the lambda object lives. The engines are reloaded
    // before the Photoshop settings.
    with.reloadStores = []() -> QCoro::Task<> {
        auto &registry = ServiceRegistry::instance();
        registry.of<AIEngineManager>()->loadFromFile(true);
        registry.of<PhotoshopSettingManager>()->initConfig();
        co_return;
    };
    with.copyText = [](const QString &text) { QGuiApplication::clipboard()->setText(text); };
    with.dragResizeEnabled = dragResizeEnabled;
    with.debugToasts = Constants::debugEnv();
    // Made in a statement of its own because it reads with.texts, which the next line moves away.
    // As an argument of the same call it could be evaluated after that move.
    PromptHistoryTab::PanelMaker historyPanel = promptHistoryPanel(with.texts);
    return new PromptWordEditPage(std::move(controller), route, std::move(with), std::move(historyPanel));
}

// The Photoshop settings window's page, with what it takes from the window's registry.
QWidget *photoshopSettingPage(std::shared_ptr<WindowController> controller, const RouteSettings &route,
                              std::shared_ptr<IMainWindowLink> mainWindow, std::shared_ptr<I18N> texts, bool grips)
{
    auto &registry = ServiceRegistry::instance();
    PhotoShopSettingView::Collaborators with;
    with.texts = std::move(texts);
    with.uix = registry.of<UIX>();
    with.tips = registry.of<TipDialogWidgets>();
    with.store = registry.of<PhotoshopSettingManager>();
    with.mainWindow = std::move(mainWindow);
    with.web = registry.of<WebLinkOpener>();
    // Starts from the build's help link for AI failures and sets only its fragment, so the link
    // opens the same help page at the part about the install path.
    with.installPathHelp = TipDialogWidgets::HelpLinks::fromBuild().aiFailure;
    with.installPathHelp.setFragment(QStringLiteral("ps-install-path"));
    with.testEnvironment = Constants::debugEnv();
    with.dragResize = grips;
    return new PhotoShopSettingView(std::move(controller), route, std::move(with));
}

// The hot key settings window's page, with what it takes from the window's registry.
QWidget *hotkeySettingPage(std::shared_ptr<WindowController> controller, const RouteSettings &route,
                           std::shared_ptr<IMainWindowLink> mainWindow, std::shared_ptr<I18N> texts, bool grips)
{
    auto &registry = ServiceRegistry::instance();
    // registerAll passes null when it found no I18N filed. The texts are then asked for here,
    // before reloadLang below captures the pointer it will call through.
    if (!texts)
        texts = registry.of<I18N>();
    const std::shared_ptr<UIX> uix = registry.of<UIX>();
    const std::shared_ptr<TipDialogWidgets> tips = registry.of<TipDialogWidgets>();
    HotkeySettingBloc::Collaborators with;
    with.store = &HotkeySettingManager::instance();
    // The usage events go to the main window's log over the window channel.
    with.sendAliLog = [channel = std::dynamic_pointer_cast<GrpcWindowChannel>(mainWindow)](
                          const QString &event, const QString &value) -> QCoro::Task<> {
        if (!channel)
            co_return;
        auto sending = channel->deliverAliLog(event, value);
        co_await sending;
    };
    with.mainWindow = std::move(mainWindow);
    with.tellMainWindow = [](const QString &method) { MultiWindowTools::sendEventToMain(method); };
    // The list is taken by value so that it stays in the coroutine's frame across the wait: it is
    // needed again for this window's own probe if the main window gives no usable answer.
    with.takenElsewhere = [](QList<HotKey> hotKeys) -> QCoro::Task<QList<bool>> {
        // The main window holds the user's system-wide hot keys: probed here, they would all
        // seem taken. Without a main window to ask (a window opened on its own) this window's
        // probe is the answer.
        try {
            // Window id 0 is the main window. The number of hot keys goes along when the answer is
            // read, and an answer that yields no list leaves the try block normally and falls
            // through to the probe below.
            auto asking = WindowFleet::invokeMethod(0, QString::fromLatin1(HotKeyTools::takenCall),
                                                    HotKeyTools::takenQuestion(hotKeys));
            const Json answer = co_await asking;
            if (const std::optional<QList<bool>> taken = HotKeyTools::takenIn(answer, hotKeys.size()))
                co_return *taken;
        } catch (...) {
            // A failed call is only logged. The probe cannot start in here, since C++ does not
            // allow co_await inside a catch handler, so control runs on past the block.
            LogX::d(QStringLiteral("主窗口未回答快捷键占用：") + ErrorGuard::describeCurrentException());
        }
        // Reached in two cases, a call that threw and an answer that could not be read; a usable
        // answer has already returned.
        auto probing = HotKeyTools::takenHere(hotKeys);
        co_return co_await probing;
    };
    // Both return the task to the caller, who decides when to await it. Here the caller also
    // chooses the force flag, while the view's hook further down leaves it at its default.
    with.unregisterHotkeys = [] { return HotKeyTools::unregisterAll(); };
    with.registerHotkeys = [](bool force) { return HotKeyTools::registerHotkeys(force); };
    with.centerToast = [uix](const QString &text) { uix->showCenterToast(text); };
    with.confirmRestore = [tips](std::function<void()> onConfirm) { tips->showRestoreHotKeyDialog(std::move(onConfirm)); };
    with.confirmClose = [tips](std::function<void()> onConfirm) { tips->showCloseHotKeyDialog(std::move(onConfirm)); };
    // Holds its own copy of the texts pointer, so moving texts into the page at the end does not
    // empty it. The reload runs by itself under ErrorGuard, and the caller gets no result.
    with.reloadLang = [texts](const QString &lang) {
        ErrorGuard::spawn("change_lang", [texts, lang]() { return texts->reloadLang(lang); });
    };
    with.dragResize = grips;
    // The view gets its own small set of callbacks beside those of the logic. Its toast goes
    // through showToast, while the logic's centerToast goes through showCenterToast.
    HotkeySettingView::Hooks hooks;
    hooks.toast = [uix](const QString &text) { uix->showToast(text); };
    hooks.registerHotkeys = [] { return HotKeyTools::registerHotkeys(); };
    hooks.unregisterHotkeys = [] { return HotKeyTools::unregisterAll(); };
    return new HotkeySettingPage(std::move(controller), route, std::move(with), std::move(texts), std::move(hooks));
}

// The crop and expand window's page, with its store (filed here: only this window has one) and
// what it takes from the window's registry.
QWidget *cropImagePage(std::shared_ptr<WindowController> controller, const RouteSettings &route, bool grips)
{
    auto &registry = ServiceRegistry::instance();
    const std::shared_ptr<AIToolWindowServices> tool = registry.of<AIToolWindowServices>();
    CropImagePage::Services services;
    CropImageBloc::Collaborators &logic = services.logic;
    // Comes first because the store's builder below captures the channel of this cycle.
    logic.cycle = tool->cycleFor(CropImageBloc::windowId, AIOperateKey::expand_pic);
    // Only a builder is filed here; the store is made when it is looked up a few lines further on.
    // That lookup must therefore stay after this call, and AssetsManager must be filed by then.
    registry.registerService<ExtendImageManager>([channel = logic.cycle.channel] {
        const std::shared_ptr<AssetsManager> assets = ServiceRegistry::instance().of<AssetsManager>();
        // The path is given as a function, so the user folder is asked for at each call and not
        // fixed when the store is made.
        return std::make_shared<ExtendImageManager>(
            [assets] { return ExtendImageManager::filePathIn(assets->usrPath()); },
            [channel](const QString &event, const QString &value) {
                // The cycle may have no channel; the store then works on and its usage events are
                // dropped.
                if (channel)
                    channel->sendAliLog(event, value);
            });
    });
    logic.store = registry.of<ExtendImageManager>();
    logic.ps = registry.of<PSClient>();
    logic.link = registry.of<IEngineWindowLink>();
    logic.uix = registry.of<UIX>();
    logic.loading = registry.of<LoadingManager>();
    // The page logic asks this as a coroutine, but the answer was settled in registerAll, so it
    // comes back without waiting.
    logic.dragResizeEnabled = [grips]() -> QCoro::Task<bool> { co_return grips; };
    // The guide's step is read from the global data at each call, so a step written through
    // setUserGuide is seen by the next reading.
    logic.userGuide = [] { return GlobalDataManager::instance().data().cropUserGuide; };
    logic.setUserGuide = [](int step) { GlobalDataManager::instance().setCropUserGuide(step); };
    services.uix = logic.uix;
    services.tips = registry.of<TipDialogWidgets>();
    services.texts = registry.of<I18N>();
    services.web = tool->web;
    services.loader = registry.of<ImageLoaderX>();
    // The arguments are moved into the inner closure, which keeps them for the launch after this
    // callback has returned. The page does not wait for the window to open.
    services.openPromptWords = [](Json arguments) {
        ErrorGuard::spawn("prompt words", [arguments = std::move(arguments)]() {
            return MultiWindowLauncher::launchMultiWindow(EnumWindow::PROMPT_WORD, arguments);
        });
    };
    return new CropImagePage(std::move(controller), route, std::move(services));
}

} // namespace

// Builds no page itself: it leaves a builder for each window kind, which runs when such a window
// needs its page. The builders keep the bare services pointer, so that object must outlive them.
void WindowPages::registerAll(StartupServices *services)
{
    // The system is examined once, and the two answers are copied into the builders, so windows
    // opened later behave alike.
    const SystemInfo system = SystemInfo::current();
    const bool grips = PlatformManager::toolWindowGripsOn(system);
    const bool maximiseOnDoubleClick = system.os == SystemInfo::Os::Windows;
    for (const EnumWindow &kind : EnumWindow::values()) {
        // Null stands for no window and gets no builder.
        if (kind == EnumWindow::Null)
            continue;
        const QString name = kind.windowName();
        WindowTable::setPageBuilder(kind, [name, services, grips, maximiseOnDoubleClick](
                                              std::shared_ptr<WindowController> controller,
                                              const RouteSettings &route) -> QWidget * {
            // Looked up inside the builder, so registerAll may run before I18N is filed. Without
            // it the pointer is null, and the pages that receive it get null.
            auto &registry = ServiceRegistry::instance();
            auto texts = registry.has<I18N>() ? registry.of<I18N>() : nullptr;
            QWidget *page = nullptr;
            // The kind is recognised by its window name. A kind added to EnumWindow without a
            // branch here ends in the last else and opens the test page. The link to the main
            // window is asked for at each build, not kept from registration.
            if (name == EnumWindow::PS_SETTING.windowName())
                page = photoshopSettingPage(controller, route, services->mainWindowLink(), texts, grips);
            else if (name == EnumWindow::AI_ENGINE_LIST.windowName())
                page = engineListPage(controller, route, services->mainWindowLink(), grips);
            else if (name == EnumWindow::AI_SD_ADVANCE.windowName())
                page = new SdAdvancePage(controller, route, engineWindowServices(services->mainWindowLink(), grips));
            else if (name == EnumWindow::PROMPT_WORD.windowName())
                page = promptWordsPage(controller, route, services->mainWindowLink(), grips);
            else if (name == EnumWindow::HOTKEY.windowName())
                page = hotkeySettingPage(controller, route, services->mainWindowLink(), texts, grips);
            else if (name == EnumWindow::ART_MERGE.windowName())
                page = artMergeWindowPage(controller, route);
            else if (name == EnumWindow::CROP_IMG.windowName())
                page = cropImagePage(controller, route, grips);
            else // the developer test window
                page = new TestPageView(controller, route, texts);
            // Where grips are off the page is the window's content as it is. Otherwise the resize
            // area wraps it, and on Windows it is also told to maximise on a double click.
            if (!grips)
                return page;
            // The controller can be moved here because this is its last use; the pages above were
            // given copies.
            return new SubWindowDragToResizeArea(page, std::move(controller), maximiseOnDoubleClick);
        });
    }
}
