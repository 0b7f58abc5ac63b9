/*
 * Tests the login page from key presses and clicks down to the requests the backend double
 * receives. Collaborators given to the page note their names in `steps` and their data in `usage`,
 * `opened` and `pageToasts`, while the login itself runs through the real AuthApis. A test calls
 * open() first, types with logInWith(), waits for the last expected effect and only then compares
 * the records. Toasts come from two sources, the request layer's `toaster` and the page's
 * `pageToasts`, and the network failure test adds both together.
 */
#include "account_fixture.h"

#include "account/account_login_page.h"
#include "account/account_login_view.h"
#include "account/account_look.h"
#include "core/app_paths.h"
#include "core/constants.h"
#include "core/i18n.h"
#include "net/account_manager.h"
#include "net/auth_apis.h"
#include "net/netx.h"
#include "net/file_secret_store.h"
#include "net/secret_store.h"

#include <QLineEdit>
#include <QStyle>
#include <QTest>

namespace {

const BackendDouble::User demo = BackendDouble::demoUser();

// A file that cannot be opened reads as no bytes, the same as an empty one.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class AccountLoginTest : public AccountScreenTest {
protected:
    void TearDown() override
    {
        // The page was built with `window` and with callbacks into this fixture, so it goes before
        // the base class takes the window and the network objects down.
        page.reset();
        AccountScreenTest::TearDown();
    }

    // Each callback notes its name before it does its work, so `steps` gives the order in which
    // the page called them, not the order in which they finished.
    AccountLoginBloc::Collaborators collaborators()
    {
        AccountLoginBloc::Collaborators with;
        with.login = [this](QString account, QString password) {
            steps.push_back("login");
            return AuthApis(netx).accountLogin(std::move(account), std::move(password));
        };
        with.storeLoginData = [this](LoginEntity data) {
            steps.push_back("store");
            account->setLoginData(std::move(data));
        };
        with.sendUsageEvent = [this](const QString &event, const QString &value) {
            steps.push_back("usage");
            usage.emplace_back(event, value);
        };
        with.prepareScripts = [this] { steps.push_back("scripts"); };
        with.openMainPage = [this] { steps.push_back("index"); };
        with.showLoading = [this] { steps.push_back("showLoading"); };
        with.hideLoading = [this] { steps.push_back("hideLoading"); };
        with.centreToastLang = [this](LangKey key) { pageToasts << texts->text(key); };
        // Copied when the page is built: a test that wants the one-tap login sets `testAccount`
        // before open().
        with.testAccount = testAccount;
        return with;
    }

    // The login route's page in the window.
    AccountLoginView &open()
    {
        // A second open() in one test replaces the page, which ends the view returned earlier;
        // `steps`, `usage` and `opened` keep their entries.
        page = std::make_unique<AccountLoginPage>(RouteSettings{QStringLiteral("login"), nullptr}, collaborators(), texts,
                                                  [this](const QString &url) { opened.push_back(url); }, window.get());
        page->resize(window->size());
        page->show();
        settleUntil([this] { return page->bloc()->state().viewStat == ViewStat::INITED; });
        return *page->view();
    }

    // Real key events are sent, so the field's length limit and change handlers act as they do for
    // a user. The field passes through the empty text and each prefix on the way, and only the
    // last state counts for the checks that follow.
    void type(QLineEdit *field, const QString &text)
    {
        field->setFocus();
        field->clear();
        QTest::keyClicks(field, text);
    }

    // Types both fields and presses Enter in the password field.
    void logInWith(const QString &email, const QString &password)
    {
        AccountLoginView &view = *page->view();
        type(view.emailField(), email);
        type(view.passwordField(), password);
        QTest::keyClick(view.passwordField(), Qt::Key_Return);
    }

    qsizetype loginRequests() const { return backend->requests(QStringLiteral("api/user/login")).size(); }

    std::optional<Constants::TestAccount> testAccount;
    std::unique_ptr<AccountLoginPage> page;
    std::vector<std::pair<QString, QString>> usage;
    std::vector<QString> opened;
    // Only the toasts the page itself asked for; those of the request layer are in `toaster`.
    QStringList pageToasts;
};

} // namespace

TEST(AccountLoginEmail, validateEmail_acceptsDottedWordsWithADotAfterTheAt)
{
    // The refused addresses each break one thing: no dot after the at sign, nothing after the last
    // dot, a dot right before the at sign, two at signs, a blank, letters outside ASCII, and no
    // text at all.
    const std::pair<const char *, bool> cases[] = {
        {"designer@pixvane.test", true},
        {"first-name.last_name@mail-server.example.co", true},
        {"a@b.c", true},
        {"designer@localhost", false},
        {"designer@pixvane.", false},
        {"designer.@pixvane.test", false},
        {"designer@@pixvane.test", false},
        {"design er@pixvane.test", false},
        {"设计师@pixvane.test", false},
        {"", false},
    };
    for (const auto &[text, valid] : cases)
        EXPECT_EQ(AccountLoginView::validateEmail(QString::fromUtf8(text)), valid) << text;
}

TEST_F(AccountLoginTest, demoAccountAndEnter_storesTheLogin_thenOpensTheMainPage_afterTheLoadingLayerWent)
{
    open();
    logInWith(demo.account, demo.password);
    // "index" is the last step of a successful login, so once it is there the whole sequence can
    // be compared.
    ASSERT_TRUE(settleUntil([this] { return stepped("index"); }));

    // Comparing the full list pins the order as well as the calls: the loading layer goes before
    // anything is stored, and the data is stored before the main page opens.
    EXPECT_EQ(steps, (std::vector<std::string>{"showLoading", "login", "hideLoading", "store", "usage", "scripts", "index"}));
    EXPECT_EQ(usage, (std::vector<std::pair<QString, QString>>{{"auth", "suc"}}));
    ASSERT_EQ(loginRequests(), 1);
    const RecordedRequest sent = backend->requests(QStringLiteral("api/user/login")).first();
    EXPECT_EQ(sent.formValue(QStringLiteral("account")), demo.account);
    EXPECT_EQ(sent.formValue(QStringLiteral("password")), demo.password);
    // The token went to the secret store only; the preferences hold the rest of the login data.
    EXPECT_EQ(secrets->read(QString::fromLatin1(SecretStore::loginTokenKey)), demo.token);
    const QByteArray preferences = fileBytes(AppPaths::preferencesFile());
    // Shows that the preferences were really written and read; on empty bytes the two checks below
    // would pass without proving anything.
    EXPECT_TRUE(preferences.contains("login_entity"));
    EXPECT_FALSE(preferences.contains(demo.token.toUtf8()));
    EXPECT_FALSE(preferences.contains(demo.password.toUtf8()));
    EXPECT_FALSE(page->view()->passwordError()->isVisible());
}

// Blanks around the texts are trimmed; a field left empty (or blank) sends nothing and shows nothing.
TEST_F(AccountLoginTest, blankEmailOrPassword_sendsNothing_andShowsNothing)
{
    open();
    const std::pair<const char *, const char *> cases[] = {{"designer@pixvane.test", "   "}, {"  ", "secret-1"}, {"", ""}};
    for (const auto &[email, password] : cases) {
        logInWith(QString::fromUtf8(email), QString::fromUtf8(password));
        // There is no effect to wait for when nothing is sent, so each case gets a moment in which
        // a wrong request would show up.
        settleBriefly();
    }
    EXPECT_EQ(loginRequests(), 0);
    EXPECT_TRUE(steps.empty());
    EXPECT_FALSE(page->view()->passwordError()->isVisible());

    // The same page still logs in after the blank attempts, and the request carries the password
    // without its leading blank.
    logInWith(QStringLiteral("  ") + demo.account + QStringLiteral(" "), QStringLiteral(" ") + demo.password);
    ASSERT_TRUE(settleUntil([this] { return stepped("index"); }));
    EXPECT_EQ(backend->requests(QStringLiteral("api/user/login")).first().formValue(QStringLiteral("password")), demo.password);
}

// The error stays through later typing; each refusal sends its own usage event; the fields keep
// their texts.
TEST_F(AccountLoginTest, refusedTwice_showsOneErrorRow_sendsTwoAuthFailures_andKeepsTheTexts)
{
    AccountLoginView &view = open();
    EXPECT_FALSE(view.passwordError()->isVisible());
    logInWith(demo.account, QStringLiteral("wrong-pass-1"));
    ASSERT_TRUE(settleUntil([this] { return usage.size() == 1; }));
    // The usage event and the error row are waited for separately, since the row need not be drawn
    // yet when the event arrives.
    ASSERT_TRUE(settleUntil([&] { return view.passwordError()->isVisible(); }));
    EXPECT_TRUE(page->bloc()->state().loginFailed);

    // Replacing the password changes the field's text while the error shows; the row must survive
    // this and must not be added a second time.
    type(view.passwordField(), QStringLiteral("wrong-pass-2"));
    QTest::keyClick(view.passwordField(), Qt::Key_Return);
    ASSERT_TRUE(settleUntil([this] { return usage.size() == 2; }));
    EXPECT_EQ(usage[0], std::make_pair(QStringLiteral("auth"), QStringLiteral("fail-账号或密码错误")));
    EXPECT_EQ(usage[1], usage[0]);
    // Counts by object name, which would find a second row even if passwordError() still returned
    // the first.
    EXPECT_EQ(view.findChildren<QWidget *>(QStringLiteral("passwordError")).size(), 1);
    EXPECT_TRUE(view.passwordError()->isVisible());
    EXPECT_EQ(view.emailField()->text(), demo.account);
    EXPECT_EQ(view.passwordField()->text(), QStringLiteral("wrong-pass-2"));
    EXPECT_FALSE(stepped("index"));
    EXPECT_FALSE(stepped("store"));
}

// A server that fails has the request layer's toast; the page does not claim the password was
// wrong, and the failure still goes to the usage log.
TEST_F(AccountLoginTest, serverError_showsTheRequestLayersMessage_notThePasswordError)
{
    // The two faults differ in the usage log: a status of 500 leaves no result, while an answer
    // that is not JSON is reported as an invalid one. The user sees the same toast for both.
    const std::pair<BackendDouble::Fault, const char *> faults[] = {
        {BackendDouble::Fault::status500, "fail-res is null"},
        {BackendDouble::Fault::notJson, "fail-res is invalid"},
    };
    AccountLoginView &view = open();
    for (const auto &[fault, event] : faults) {
        SCOPED_TRACE(event);
        backend->setFault(QStringLiteral("api/user/login"), fault);
        // Both records are emptied for each fault, so the wait below cannot end on the event of
        // the previous round.
        toaster->keys.clear();
        usage.clear();
        logInWith(demo.account, demo.password);
        ASSERT_TRUE(settleUntil([this] { return !usage.empty(); }));
        EXPECT_EQ(usage.front().second, QString::fromUtf8(event));
        EXPECT_EQ(toaster->keys, QStringList{QString::fromLatin1(NetX::serverErrorToast)});
        EXPECT_FALSE(page->bloc()->state().loginFailed);
        EXPECT_FALSE(view.passwordError()->isVisible());
        EXPECT_TRUE(stepped("hideLoading"));
    }
    EXPECT_FALSE(stepped("index"));
}

// A backend that fails, is out of reach or never answers: the user sees one toast saying what went
// wrong (the request layer's where it has one, else the page's), never the password error, and the
// failure goes to the usage log.
TEST_F(AccountLoginTest, failingUnreachableOrSilentBackend_showsOneNetworkToast_notThePasswordError)
{
    AccountLoginView &view = open();
    for (const BackendFailure &c : backendFailures) {
        SCOPED_TRACE(c.name);
        // Held until the end of the round: for the refused connection this object keeps the
        // requests pointed at the closed port, and its end restores the backend for the next case.
        const auto failing = failBackend(QStringLiteral("api/user/login"), c);
        pageToasts.clear();
        usage.clear();
        logInWith(demo.account, demo.password);
        // The virtual clock moves on while the request waits, so a silent backend times out.
        driveUntil([this] { return !usage.empty(); }, 200);
        ASSERT_FALSE(usage.empty());
        // Gives a second toast the time to appear; without the pause a duplicate could come after
        // the comparison.
        settleBriefly();
        // The two lists are joined, so it does not matter which side showed the toast, but there
        // must be exactly one in total.
        EXPECT_EQ(requestLayerToasts() + pageToasts, QStringList{texts->text(c.shown)});
        // All three failures bring no answer to the page, so the usage log has the same text for
        // each.
        EXPECT_EQ(usage.front().second, QStringLiteral("fail-res is null"));
        EXPECT_FALSE(view.passwordError()->isVisible());
        EXPECT_EQ(view.passwordField()->text(), demo.password);
    }
    EXPECT_FALSE(stepped("index"));
}

TEST_F(AccountLoginTest, secondEnterWhileALoginRuns_sendsNoSecondRequest_andThePageGoingTakesTheLoadingLayer)
{
    // The backend takes the request and never answers, which keeps the login running for the rest
    // of the test.
    backend->setFault(QStringLiteral("api/user/login"), BackendDouble::Fault::stallBeforeHeaders);
    AccountLoginView &view = open();
    logInWith(demo.account, demo.password);
    ASSERT_TRUE(settleUntil([this] { return loginRequests() == 1; }));
    QTest::keyClick(view.passwordField(), Qt::Key_Return);
    // tap() resets the tap guard first, so it is the page's own check for a running login that
    // holds this click back.
    tap(view.loginButton());
    settleBriefly();
    EXPECT_EQ(loginRequests(), 1);
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "showLoading"), 1);

    // The page goes while its request still runs: its loading layer goes with it, and the answer
    // that never comes finds nothing to touch.
    page.reset();
    // Destroying the page in the middle of a login must still hide the loading layer, or it would
    // stay over the next page.
    EXPECT_EQ(steps.back(), "hideLoading");
}

TEST_F(AccountLoginTest, fields_dropThe31stCharacter_andThePasswordShowsAsDotsUntilTheEye)
{
    AccountLoginView &view = open();
    // One character over the limit: 31 are typed and the first 30 stay, in both fields.
    const QString thirtyOne = QString(31, QLatin1Char('x'));
    for (QLineEdit *field : {view.emailField(), view.passwordField()}) {
        type(field, thirtyOne);
        EXPECT_EQ(field->text(), QString(30, QLatin1Char('x')));
    }
    // The state follows the text the field kept, not the keys that were pressed.
    EXPECT_EQ(page->bloc()->state().passwordText.size(), 30);

    EXPECT_EQ(view.passwordField()->echoMode(), QLineEdit::Password);
    // 0x2022 is the code point of the bullet, the dot drawn for each hidden character.
    EXPECT_EQ(view.passwordField()->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, view.passwordField()),
              0x2022);
    tap(view.eyeIcon());
    // The tap changes the page's state and the field follows it, so the new echo mode is waited
    // for; the second tap must lead back.
    ASSERT_TRUE(settleUntil([&] { return view.passwordField()->echoMode() == QLineEdit::Normal; }));
    tap(view.eyeIcon());
    EXPECT_TRUE(settleUntil([&] { return view.passwordField()->echoMode() == QLineEdit::Password; }));
}

// The eye stands out from its light field in both states: shown or hidden, the user can find it to
// toggle back.
TEST_F(AccountLoginTest, thePasswordEye_standsOutFromItsFieldWhetherThePasswordShowsOrNot)
{
    AccountLoginView &view = open();
    // Measures how far the eye's most visible pixel lies from the field's fill, in grey levels
    // from 0 to 255.
    const auto strongestContrast = [&] {
        const QImage drawn = view.eyeIcon()->grab().toImage();
        int strongest = 0;
        for (int y = 0; y < drawn.height(); ++y) {
            for (int x = 0; x < drawn.width(); ++x) {
                // Over the field's fill, as it shows there.
                const QColor pixel = drawn.pixelColor(x, y);
                const double alpha = pixel.alphaF();
                const int fill = qGray(AccountLook::fieldFill.rgb());
                // Blends the pixel over the fill by its alpha. On a fill of grey 240, a black
                // pixel at alpha 0.5 shows as 120 and differs by 120; a fully transparent one
                // shows as the fill and differs by 0.
                const int shown = qRound(alpha * qGray(pixel.rgb()) + (1 - alpha) * fill);
                strongest = std::max(strongest, std::abs(fill - shown));
            }
        }
        return strongest;
    };
    // The hidden state comes first because the page opens in it; one tap then leads to the shown
    // state.
    for (const bool shown : {false, true}) {
        SCOPED_TRACE(shown);
        if (shown) {
            tap(view.eyeIcon());
            ASSERT_TRUE(settleUntil([&] { return view.passwordField()->echoMode() == QLineEdit::Normal; }));
        }
        EXPECT_GE(strongestContrast(), 50);
    }
}

// The warning follows each change of the e-mail field and never blocks the login.
TEST_F(AccountLoginTest, emailWarning_followsEveryChange_andTheMalformedAddressIsStillSent)
{
    AccountLoginView &view = open();
    // A field nobody has touched is empty but not warned about, whereas the same empty text gets
    // the warning once the field has been cleared, further down.
    EXPECT_FALSE(view.emailInvalid());
    EXPECT_FALSE(view.emailWarning()->isVisible());
    type(view.emailField(), QStringLiteral("designer@localhost"));
    EXPECT_TRUE(view.emailWarning()->isVisible());
    type(view.emailField(), QStringLiteral("designer@pixvane.test"));
    EXPECT_FALSE(view.emailWarning()->isVisible());
    view.emailField()->clear();
    EXPECT_TRUE(view.emailWarning()->isVisible());

    // The malformed address still reaches the backend, with the warning showing all the while.
    logInWith(QStringLiteral("designer@localhost"), QStringLiteral("some-password"));
    ASSERT_TRUE(settleUntil([this] { return loginRequests() == 1; }));
    EXPECT_TRUE(view.emailWarning()->isVisible());
}

TEST_F(AccountLoginTest, links_openTheForgottenPasswordAndRegistrationPagesOfTheWebSite)
{
    AccountLoginView &view = open();
    tap(view.forgetLink());
    tap(view.registerLink());
    // Stops the test here if a link opened nothing, since both entries are read by index below.
    ASSERT_EQ(opened.size(), 2u);
    // Only the part up to "v=" is compared; what follows it is left open.
    EXPECT_TRUE(opened[0].startsWith(Constants::webHost() + QStringLiteral("/index.html?scheme=forgetPassword&v=")));
    EXPECT_TRUE(opened[1].startsWith(Constants::webHost() + QStringLiteral("/index.html?v=")));
}

// The one-tap login of a development build logs in with the build's account; refused, it only
// tells the usage log. Without an account, and in a release build, there is none.
TEST_F(AccountLoginTest, testLogin_usesTheBuildsAccount_andIsAbsentWithoutOne)
{
    // The backend double has no such user yet, so the first tap is refused.
    Constants::setTestAccountForTests(Constants::TestAccount{QStringLiteral("tester@pixvane.test"), QStringLiteral("not-his")});
    testAccount = Constants::testAccount();
    ASSERT_TRUE(testAccount);
    AccountLoginView &view = open();
    ASSERT_NE(view.testLogin(), nullptr);
    tap(view.testLogin());
    ASSERT_TRUE(settleUntil([this] { return !usage.empty(); }));
    EXPECT_EQ(backend->requests(QStringLiteral("api/user/login")).first().formValue(QStringLiteral("account")),
              QStringLiteral("tester@pixvane.test"));
    EXPECT_EQ(usage.front(), std::make_pair(QStringLiteral("auth"), QStringLiteral("fail-账号或密码错误")));
    // A refused one-tap login leaves the form alone, unlike a refusal of typed texts.
    EXPECT_FALSE(view.passwordError()->isVisible());

    // With the user now known to the backend, the same button on the same page logs in.
    backend->addUser({QStringLiteral("tester@pixvane.test"), QStringLiteral("not-his"), QStringLiteral("tok-tester-51"),
                      QStringLiteral("u-7"), QStringLiteral("INV7"), 0});
    tap(view.testLogin());
    EXPECT_TRUE(settleUntil([this] { return stepped("index"); }));

    // The account is still set at this point, so its absence comes from the release mode alone.
    Constants::setReleaseModeForTests(true);
    EXPECT_FALSE(Constants::testAccount());
    // Both settings belong to Constants and not to the fixture, so the test puts them back itself.
    Constants::setReleaseModeForTests(false);
    Constants::setTestAccountForTests(std::nullopt);
    testAccount = Constants::testAccount();
    EXPECT_EQ(open().testLogin(), nullptr);
}

// The password is sent, and goes nowhere else: not to the log, the usage events or the stored files.
TEST_F(AccountLoginTest, thePassword_reachesNoLogUsageEventOrFile)
{
    // Covers a refused password as well as an accepted one, because the two take different ways
    // through the page.
    const QString refused = QStringLiteral("Refused-Secret-9");
    open();
    logInWith(demo.account, refused);
    // The first login must have ended before the second Enter, which a running login would ignore.
    ASSERT_TRUE(settleUntil([this] { return usage.size() == 1; }));
    logInWith(demo.account, demo.password);
    ASSERT_TRUE(settleUntil([this] { return stepped("index"); }));

    for (const QString &password : {refused, demo.password}) {
        EXPECT_FALSE(capturedLog().contains(password)) << password.toStdString();
        for (const auto &[event, value] : usage)
            EXPECT_FALSE(value.contains(password));
        // The secrets file is searched as well: it may hold the login token, but not the password.
        for (const QString &file : {AppPaths::preferencesFile(), secrets->path()})
            EXPECT_FALSE(fileBytes(file).contains(password.toUtf8())) << file.toStdString();
    }
}
