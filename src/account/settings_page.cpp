/*
 * Builds the settings page and ties its bloc and view to the app's services. make() hands the
 * services on as callbacks: the collaborators serve what passes through the bloc as events, the
 * actions what the view reads or starts directly. Signing out crosses both: the view calls
 * confirmSignOut, the dialog gets a callback that adds the bloc's event, and that event runs
 * signOut and then openLogin. The language and quit dialogs also report their controls' positions
 * while tracing is on.
 */
#include "account/settings_page.h"

#include "account/share_sources.h"
#include "core/constants.h"
#include "core/event_bus.h"
#include "core/global_events.h"
#include "core/i18n.h"
#include "core/service_registry.h"
#include "fleet/multi_window_launcher.h"
#include "net/account_manager.h"
#include "net/ali_log.h"
#include "platform/startup_trace.h"
#include "platform/widget_trace.h"
#include "ui/controls/pill_button.h"
#include "ui/dialogs/common_center_dialog.h"
#include "ui/dialogs/dialog_overlay.h"
#include "ui/dialogs/share_dialog.h"
#include "ui/dialogs/switch_lang_dialog.h"
#include "ui/dialogs/tip_dialog_widgets.h"
#include "ui/uix.h"
#include "ui/web_link_opener.h"
#include "ui/window/router_x.h"

#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// For the process tests: where an opened dialog's controls are, once it has been laid out.
void traceDialog(const char *name, DialogOverlay *overlay, std::function<Json(QWidget *view)> controls)
{
    if (!overlay || !StartupTrace::enabled())
        return;
    // The overlay is the timer's context as well as a guarded pointer, so a dialog deleted before
    // the timer fires is not touched. The name is kept as a bare pointer and must outlive the
    // timer, as the string literals passed below do.
    QTimer::singleShot(0, overlay, [name, overlay = QPointer<DialogOverlay>(overlay), controls = std::move(controls)] {
        if (overlay && overlay->view())
            StartupTrace::record("dialog", Json{{"windowId", 0}, {"name", name}, {"controls", controls(overlay->view())}});
    });
}

} // namespace

SettingsPage::SettingsPage(RouteSettings settings, SettingsBloc::Collaborators collaborators, std::shared_ptr<I18N> texts,
                           SettingsView::Actions actions, QWidget *parent)
    : QWidget(parent)
    , m_bloc(std::make_unique<SettingsBloc>(std::move(settings), std::move(collaborators)))
    , m_view(new SettingsView(m_bloc.get(), std::move(texts), std::move(actions), this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    // Added after the view has connected to the bloc, so that the state this event emits reaches
    // render().
    m_bloc->add(SettingsInitEvent{});
}

SettingsPage::~SettingsPage()
{
    // The bloc is closed before m_bloc frees it; the view goes last, when QWidget's destructor
    // deletes its children.
    m_bloc->close();
}

QWidget *SettingsPage::make(const RouteSettings &settings)
{
    auto &registry = ServiceRegistry::instance();
    const std::shared_ptr<I18N> texts = registry.of<I18N>();
    const std::shared_ptr<UIX> uix = registry.of<UIX>();
    const std::shared_ptr<AccountManager> account = registry.of<AccountManager>();
    const std::shared_ptr<TipDialogWidgets> dialogs = registry.of<TipDialogWidgets>();

    SettingsBloc::Collaborators with;
    with.launchWindow = [](EnumWindow kind) { return MultiWindowLauncher::launchMultiWindow(kind); };
    with.showLanguageDialog = [texts, uix] {
        traceDialog("language", SwitchLangDialog::open(texts, uix), [](QWidget *view) {
            auto *dialog = qobject_cast<SwitchLangDialog *>(view);
            return Json{{"lang:zh_CN", WidgetTrace::centreOf(dialog->row(Lang::zh_CN))},
                        {"lang:en_US", WidgetTrace::centreOf(dialog->row(Lang::en_US))},
                        {"confirm", WidgetTrace::centreOf(dialog->confirmButton())}};
        });
    };
    with.signOut = [account] { account->signOut(); };
    with.openLogin = [] { RouterX::pushReplacementNamed(QStringLiteral("login")); };

    SettingsView::Actions actions;
    actions.uid = [account] { return account->getUUID(); };
    // Called at each render, so the row follows the account; without account data the code is an
    // empty text.
    actions.inviteCode = [account] { return account->data() ? account->data()->userInfo.code : QString(); };
    // The sources are built once, with the page, and serve each opening of the dialog.
    actions.share = [texts, uix, sources = ShareSources::of(account, registry.of<AliLog>())] {
        ShareDialog::open(texts, uix, sources);
    };
    actions.confirmSignOut = [dialogs](std::function<void()> quit) {
        traceDialog("signOut", dialogs->showQuitDialog(std::move(quit)), [](QWidget *view) {
            auto *dialog = qobject_cast<CommonCenterDialog *>(view);
            return Json{{"cancel", WidgetTrace::centreOf(dialog->leftButton())},
                        {"quit", WidgetTrace::centreOf(dialog->rightButton())}};
        });
    };
    actions.launchWeb = [web = registry.of<WebLinkOpener>()](const QString &url) { web->open(url); };
    actions.checkVersion = [] { sendEvent(UserCheckVersionEvent{}); };
    actions.helpUrl = TipDialogWidgets::HelpLinks::document().toString();
    // This flag and the next are read once, when the view's constructor builds its list, so they
    // must be set before the page is made.
    actions.floatingBallRow = Constants::floatingBall();
    actions.developerRows = !Constants::isReleaseMode();
    return new SettingsPage(settings, std::move(with), texts, std::move(actions));
}

#include "moc_settings_page.cpp"
