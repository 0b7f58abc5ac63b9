// Not a test: an account screen in one of its states, for looking at it on a display.
//   account_preview [zh_CN|en_US] [login|login-error|invite|settings]
#include "account/account_login_page.h"
#include "account/account_login_view.h"
#include "account/invite_page.h"
#include "account/settings_page.h"
#include "core/constants.h"
#include "core/error_guard.h"
#include "core/i18n.h"
#include "core/sp.h"
#include "platform/font_families.h"
#include "platform/screen_adapter2.h"

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>

namespace {

// Builds a login page whose every login is refused, so the callbacks that follow a success are
// left unset. The page has no parent and belongs to the caller.
QWidget *loginScreen(std::shared_ptr<I18N> texts, bool withError)
{
    AccountLoginBloc::Collaborators with;
    with.login = [](QString, QString) -> QCoro::Task<BaseResponse<LoginEntity>> {
        co_return BaseResponse<LoginEntity>{1002, QStringLiteral("账号或密码错误"), std::nullopt};
    };
    with.sendUsageEvent = [](const QString &, const QString &) {};
    with.showLoading = [] {};
    with.hideLoading = [] {};
    with.testAccount = Constants::TestAccount{QStringLiteral("tester@pixvane.test"), QStringLiteral("preview")};
    auto *page = new AccountLoginPage({QStringLiteral("login"), nullptr}, std::move(with), texts, [](const QString &) {});
    // Both fields are filled before the event is added, because a blank field would send nothing.
    // The malformed address brings up the e-mail warning, and the refusal then adds the password
    // error.
    if (withError) {
        page->view()->emailField()->setText(QStringLiteral("designer@localhost"));
        page->view()->passwordField()->setText(QStringLiteral("not-the-password"));
        page->bloc()->add(LoginAccountLoginEvent{});
    }
    return page;
}

// Builds the settings page with fixed user data and actions that do nothing; like the login page,
// it belongs to the caller.
QWidget *settingsScreen(std::shared_ptr<I18N> texts)
{
    SettingsBloc::Collaborators with;
    with.launchWindow = [](EnumWindow) -> QCoro::Task<> { co_return; };
    with.showLanguageDialog = [] {};
    with.signOut = [] {};
    with.openLogin = [] {};
    SettingsView::Actions actions;
    actions.uid = [] { return QStringLiteral("u-20481"); };
    actions.inviteCode = [] { return QStringLiteral("INV2048"); };
    actions.share = [] {};
    // The continuation passed in is never called, so confirming goes no further.
    actions.confirmSignOut = [](std::function<void()>) {};
    actions.launchWeb = [](const QString &) {};
    actions.checkVersion = [] {};
    // These two rows follow the build's own constants, so the preview has the rows this build
    // would show.
    actions.floatingBallRow = Constants::floatingBall();
    actions.developerRows = !Constants::isReleaseMode();
    return new SettingsPage({QStringLiteral("index"), nullptr}, std::move(with), texts, std::move(actions));
}

} // namespace

int main(int argc, char **argv)
{
    // Lives until main() returns and then removes its directory, so nothing the preview stores is
    // kept.
    QTemporaryDir home;
    // Set before SP::init(), so that the preferences go to the temporary directory and not to the
    // user's own.
    qputenv("PIXVANE_DATA_DIR", (home.path() + QStringLiteral("/support")).toLocal8Bit());
    QApplication app(argc, argv);
    FontFamilies::install();
    SP::init();
    const QStringList args = app.arguments();
    const QString langArg = args.value(1, QStringLiteral("zh_CN"));
    // A missing argument falls back to its default, and a scene that matches no name below shows
    // the plain login page.
    const QString scene = args.value(2, QStringLiteral("login"));
    auto texts = std::make_shared<I18N>(std::make_shared<SP>());
    texts->initCurrentLang();
    QWidget *shown = nullptr;

    // The work starts here and may finish only once app.exec() runs the event loop. `shown` is
    // captured by reference so that main() can delete the page afterwards.
    ErrorGuard::spawn("account preview", [=, &shown]() -> QCoro::Task<> {
        const QSizeF panel(500 * Constants::mainPanelFactor, 960 * Constants::mainPanelFactor);
        // The scale must be known before a page is built or sized, since sd() and scale() depend
        // on it.
        co_await ScreenAdapter2::initialize(panel);
        co_await texts->LoadLangCfg();
        co_await texts->reloadLang(langArg);
        if (scene == QStringLiteral("invite")) {
            InviteBloc::Collaborators with;
            shown = new InvitePage({QStringLiteral("invite"), nullptr}, std::move(with), texts, [](const QString &) {});
        } else if (scene == QStringLiteral("settings")) {
            shown = settingsScreen(texts);
        } else {
            shown = loginScreen(texts, scene == QStringLiteral("login-error"));
        }
        // The settings page is the main frame's page beside its navigation column.
        const double navigation = scene == QStringLiteral("settings") ? sd(56) : 0;
        // The panel's size is multiplied by the screen's scale; for the settings scene the width
        // of the navigation column is taken off.
        shown->resize(qRound(panel.width() * ScreenAdapter2::scale() - navigation),
                      qRound(panel.height() * ScreenAdapter2::scale()));
        shown->move(40, 40);
        shown->show();
    });
    const int code = app.exec();
    // The page goes while the QApplication still exists, as a widget must. If the loop ended
    // before a page was built, the pointer is null and nothing is deleted.
    delete shown;
    return code;
}
