/*
 * Puts the settings page in a window of the test process and checks what it asks of its
 * surroundings. The fixture's open() wires the page to callbacks, most of which append a name to
 * the inherited `steps`; a test taps a control, lets the event loop settle and compares that list.
 * Web addresses go to `opened` instead. Signing out is more than a record: the confirmation is a
 * real dialog and its callback signs the account out, so those tests also look at the login data,
 * the secret store and the preferences.
 */
#include "account_fixture.h"

#include "account/settings_page.h"
#include "account/settings_view.h"
#include "core/app_paths.h"
#include "core/constants.h"
#include "core/event_bus.h"
#include "core/global_events.h"
#include "core/i18n.h"
#include "core/sp.h"
#include "net/account_manager.h"
#include "net/assets_manager.h"
#include "net/file_secret_store.h"
#include "net/post_request.h"
#include "net/secret_store.h"
#include "ui/controls/pill_button.h"
#include "ui/controls/toggle_switch.h"
#include "ui/dialogs/common_center_dialog.h"
#include "ui/dialogs/dialog_overlay.h"
#include "ui/dialogs/tip_dialog_widgets.h"
#include "ui/uix.h"

#include <QLabel>

namespace {

const BackendDouble::User settingsUser = BackendDouble::demoUser();

class SettingsTest : public AccountScreenTest {
protected:
    void SetUp() override
    {
        // The base goes first because the dialogs below are built from the inherited uix and
        // texts.
        AccountScreenTest::SetUp();
        dialogs = std::make_shared<TipDialogWidgets>(uix, DialogTexts::fromI18N(texts), nullptr);
        // The version check travels over the global event bus, not through a collaborator. This
        // listener adds it to the same list as the callbacks, so one comparison covers the order
        // of both.
        versionChecks = registerGlobalEvent<UserCheckVersionEvent>([this](const UserCheckVersionEvent &) {
            steps.push_back("checkVersion");
        });
    }
    void TearDown() override
    {
        // The listener and the page's callbacks hold `this`, and the page asks `dialogs` for its
        // confirmation. So the listener ends first, then the page, then the dialogs, and the base
        // takes down the rest last.
        versionChecks.cancel();
        page.reset();
        dialogs.reset();
        AccountScreenTest::TearDown();
    }

    // Builds and shows a new page and waits for its logic to load. Treat the returned reference as
    // good only until the next open() or page.reset(), since both destroy the page it came from.
    SettingsView &open(bool floatingBall = false, bool developerRows = false)
    {
        SettingsBloc::Collaborators with;
        // The co_return makes this lambda a coroutine, which its Task return type calls for. The
        // window is recorded by its id, as in "window:30", and none is started.
        with.launchWindow = [this](EnumWindow kind) -> QCoro::Task<> {
            steps.push_back("window:" + std::to_string(kind.id));
            co_return;
        };
        with.showLanguageDialog = [this] { steps.push_back("languageDialog"); };
        // The name is recorded before the account acts, so whatever the sign-out sets off comes
        // later in `steps`.
        with.signOut = [this] {
            steps.push_back("signOut");
            account->signOut();
        };
        with.openLogin = [this] { steps.push_back("login"); };
        SettingsView::Actions actions;
        actions.uid = [this] { return account->getUUID(); };
        // The code exists only in login data held in memory; without it the answer is an empty
        // string, not a stored value.
        actions.inviteCode = [this] { return account->data() ? account->data()->userInfo.code : QString(); };
        actions.share = [this] { steps.push_back("share"); };
        // `quit` is handed to the real dialog, so signing out waits for the user's choice there.
        actions.confirmSignOut = [this](std::function<void()> quit) { dialogs->showQuitDialog(std::move(quit)); };
        actions.launchWeb = [this](const QString &url) { opened.push_back(url); };
        // Nothing is recorded here: the event comes back through the listener made in SetUp.
        actions.checkVersion = [] { sendEvent(UserCheckVersionEvent{}); };
        actions.helpUrl = QStringLiteral("https://help.pixvane.test/doc");
        actions.floatingBallRow = floatingBall;
        actions.developerRows = developerRows;
        // The new page is complete before the assignment destroys the previous one, so on a second
        // open() both exist for a moment.
        page = std::make_unique<SettingsPage>(RouteSettings{QStringLiteral("index"), nullptr}, std::move(with), texts,
                                              std::move(actions), window.get());
        page->resize(window->size());
        page->show();
        settleUntil([this] { return page->bloc()->state().viewStat == ViewStat::INITED; });
        return *page->view();
    }

    // The sign-out confirmation, once it shows.
    CommonCenterDialog *quitDialog()
    {
        // Gives null when no dialog came up in time or when the last one is of another type;
        // callers assert on that before they tap a button.
        settleUntil([this] { return !uix->openDialogs().isEmpty(); });
        return uix->openDialogs().isEmpty() ? nullptr : qobject_cast<CommonCenterDialog *>(uix->openDialogs().last()->view());
    }

    std::shared_ptr<TipDialogWidgets> dialogs;
    std::unique_ptr<SettingsPage> page;
    std::vector<QString> opened;
    Subscription versionChecks;
};

} // namespace

TEST_F(SettingsTest, showsTheUidAndInvitationCodeOfTheLogin_andWithoutOneTheStoredUser)
{
    logIn();
    SettingsView &view = open();
    EXPECT_EQ(view.uidLabel()->text(), QStringLiteral("UID : ") + settingsUser.uuid);
    EXPECT_EQ(view.inviteCodeLabel()->text(), settingsUser.inviteCode);
    // The callbacks read the `account` member when called, so the old page has to go before the
    // account is exchanged.
    page.reset();

    // A later window: no login data held, the user record of the last login stored.
    auto later = std::make_shared<AccountManager>(secrets, assets);
    // The new manager shares the secrets and assets but was never given login data. The uid can
    // still be answered, while inviteCode finds no data and yields the empty string expected
    // below.
    account = later;
    SettingsView &without = open();
    EXPECT_EQ(without.uidLabel()->text(), QStringLiteral("UID : ") + settingsUser.uuid);
    EXPECT_EQ(without.inviteCodeLabel()->text(), QString());
}

TEST_F(SettingsTest, menuRows_openTheirWindowsAndPages_andAskForTheVersion)
{
    SettingsView &view = open();
    // Six taps split into two lists: four land in `steps`, while help and about_us land in
    // `opened`. The repeated ps_setting shows that a second tap asks for the window again.
    for (const MenuItemType type : {MenuItemType::ps_setting, MenuItemType::hotkey, MenuItemType::ps_setting,
                                    MenuItemType::help, MenuItemType::about_us, MenuItemType::check_version})
        tap(view.menuRow(type));
    ASSERT_TRUE(settleUntil([this] { return steps.size() == 4; }));
    EXPECT_EQ(steps, (std::vector<std::string>{"window:30", "window:70", "window:30", "checkVersion"}));
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0], QStringLiteral("https://help.pixvane.test/doc"));
    // Only the beginning is compared; what follows "v=" is left open.
    EXPECT_TRUE(opened[1].startsWith(Constants::webHost() + QStringLiteral("/index.html?v=")));

    tap(view.inviteRow());
    EXPECT_EQ(steps.back(), "share");
}

// Every text is drawn again in the new language; the literal texts stay as they are.
TEST_F(SettingsTest, afterALanguageChange_theScreenIsDrawnInTheNewLanguage)
{
    SettingsView &view = open();
    // Looks the label up on each call, so it reads the current text even if a redraw has replaced
    // the label.
    auto rowText = [&view](MenuItemType type) { return view.menuRow(type)->findChild<QLabel *>()->text(); };
    EXPECT_EQ(rowText(MenuItemType::ps_setting), QStringLiteral("Photoshop设置"));
    TestSupport::runTask(texts->setLang(Lang::en_US));
    ASSERT_TRUE(settleUntil([&] { return rowText(MenuItemType::ps_setting) == QStringLiteral("Photoshop settings"); }));
    EXPECT_EQ(rowText(MenuItemType::check_version), QStringLiteral("Check for updates"));
    EXPECT_EQ(rowText(MenuItemType::hotkey), QStringLiteral("快捷键"));
    EXPECT_EQ(view.signOutText()->findChild<QLabel *>()->text(), QStringLiteral("Sign out"));
}

TEST_F(SettingsTest, cancellingTheQuitConfirmation_leavesTheLoginAsItWas)
{
    logIn();
    const QString storedUser = SP::getString(QStringLiteral("key_user_info"));
    // Without this check, two empty strings would satisfy the comparison at the end.
    ASSERT_FALSE(storedUser.isEmpty());
    SettingsView &view = open();
    tap(view.signOutText());
    CommonCenterDialog *dialog = quitDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->titleText(), QStringLiteral("退出登录"));
    tap(dialog->leftButton());
    // There is no event to wait for when nothing should happen, so a mistaken sign-out gets a
    // little time to show itself.
    settleBriefly();
    EXPECT_FALSE(stepped("signOut"));
    EXPECT_EQ(SP::getString(QStringLiteral("key_user_info")), storedUser);
    EXPECT_EQ(secrets->read(QString::fromLatin1(SecretStore::loginTokenKey)), settingsUser.token);
}

// Quit signs out through the account: the token leaves memory, the secret store and the
// preferences, the next request carries none, and the login route replaces the main page.
TEST_F(SettingsTest, quitInTheConfirmation_signsOut_andOpensTheLoginRoute)
{
    logIn();
    SettingsView &view = open();
    tap(view.signOutText());
    CommonCenterDialog *dialog = quitDialog();
    ASSERT_NE(dialog, nullptr);
    tap(dialog->rightButton());
    // "login" is the last step, so once it is there the whole list can be compared, order
    // included.
    ASSERT_TRUE(settleUntil([this] { return stepped("login"); }));
    EXPECT_EQ(steps, (std::vector<std::string>{"signOut", "login"}));

    EXPECT_FALSE(account->data());
    EXPECT_EQ(account->getToken(), std::nullopt);
    EXPECT_FALSE(secrets->read(QString::fromLatin1(SecretStore::loginTokenKey)));
    EXPECT_TRUE(SP::getString(QStringLiteral("key_user_info")).isEmpty());
    // A request sent after the sign-out shows what goes over the wire, beyond what the account
    // says of itself.
    drive(netx.sendText(std::make_shared<PostRequest>(QStringLiteral("api/user/checkVersion"))));
    ASSERT_EQ(backend->requests(QStringLiteral("api/user/checkVersion")).size(), 1);
    EXPECT_EQ(backend->requests(QStringLiteral("api/user/checkVersion")).first().formValue(QStringLiteral("token")), QString());
}

TEST_F(SettingsTest, floatingBallRow_showsOnlyWithItsBuildFlag_andItsSwitchKeepsItsValue)
{
    EXPECT_FALSE(Constants::floatingBall());
    EXPECT_EQ(open().floatingBallSwitch(), nullptr);

    // The row is switched on through the argument, so both cases are covered although the constant
    // is false.
    SettingsView &view = open(true);
    ToggleSwitch *ball = view.floatingBallSwitch();
    ASSERT_NE(ball, nullptr);
    EXPECT_FALSE(view.floatingBallOn());
    tap(ball);
    EXPECT_TRUE(view.floatingBallOn());
    EXPECT_TRUE(ball->isOn());
    tap(ball);
    EXPECT_FALSE(view.floatingBallOn());
}

TEST_F(SettingsTest, developerRows_offerTheLanguageDialogAndTheTestWindow_onlyWhenAsked)
{
    SettingsView &plain = open();
    EXPECT_EQ(plain.languageRow(), nullptr);
    EXPECT_EQ(plain.testWindowRow(), nullptr);

    SettingsView &view = open(false, true);
    tap(view.languageRow());
    tap(view.testWindowRow());
    // Both taps are awaited together; the comparison then also fixes their order.
    ASSERT_TRUE(settleUntil([this] { return steps.size() == 2; }));
    EXPECT_EQ(steps, (std::vector<std::string>{"languageDialog", "window:90"}));
}

// The developer rows are the program's own: both speak the current language, through every switch.
TEST_F(SettingsTest, developerRows_speakTheCurrentLanguage)
{
    SettingsView &view = open(false, true);
    const auto rowText = [](QWidget *row) { return row->findChild<QLabel *>()->text(); };
    // Ends with zh_CN, so a switch back to Chinese after other languages is covered too.
    const struct {
        Lang lang;
        const char16_t *testWindow;
    } languages[] = {
        {Lang::en_US, u"Test window"},
        {Lang::zh_HK, u"測試窗口"},
        {Lang::zh_CN, u"测试窗口"},
    };
    for (const auto &language : languages) {
        // All turns share the same lines, so a failure needs the language code to tell which turn
        // it belongs to.
        SCOPED_TRACE(langCode(language.lang).toStdString());
        TestSupport::runTask(texts->setLang(language.lang));
        // The screen is drawn again once the language row speaks the new language.
        EXPECT_TRUE(settleUntil([&] { return rowText(view.languageRow()) == texts->text(LangKey::switch_lang); }));
        EXPECT_EQ(rowText(view.testWindowRow()), QString::fromUtf16(language.testWindow));
    }
}
