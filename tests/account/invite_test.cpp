#include "account_fixture.h"

#include "account/invite_page.h"
#include "account/invite_view.h"
#include "core/constants.h"
#include "core/i18n.h"
#include "net/account_manager.h"
#include "net/auth_apis.h"

#include <QImage>
#include <QLineEdit>
#include <QTest>

#include <cstdlib>

namespace {

class InviteTest : public AccountScreenTest {
protected:
    void TearDown() override
    {
        page.reset();
        AccountScreenTest::TearDown();
    }

    InviteView &open()
    {
        InviteBloc::Collaborators with;
        with.checkInvitation = [this](QString code) {
            steps.push_back("check");
            return AuthApis(netx).checkInvitation(std::move(code));
        };
        with.openMainPage = [this] { steps.push_back("index"); };
        with.centreToast = [this](const QString &text) { toasts.push_back(text); };
        with.centreToastLang = [this](LangKey key) { toasts.push_back(QStringLiteral("key:") + langKeyName(key)); };
        page = std::make_unique<InvitePage>(RouteSettings{QStringLiteral("invite"), nullptr}, std::move(with), texts,
                                            [this](const QString &url) { opened.push_back(url); }, window.get());
        page->resize(window->size());
        page->show();
        settleUntil([this] { return page->bloc()->state().viewStat == ViewStat::INITED; });
        return *page->view();
    }

    // What a paste of `text` into the empty field leaves there.
    QString pasted(const QString &text)
    {
        QLineEdit *field = page->view()->codeField();
        field->clear();
        field->insert(text);
        return field->text();
    }

    void confirm(const QString &code)
    {
        pasted(code);
        tap(page->view()->confirmButton());
    }

    qsizetype bindRequests() const { return backend->requests(QStringLiteral("api/user/bindCode")).size(); }

    std::unique_ptr<InvitePage> page;
    std::vector<QString> toasts;
    std::vector<QString> opened;
};

} // namespace

TEST(InviteCodeFilter, removesTheCommonIdeographs_thenCutsTo30)
{
    const QString forty = QStringLiteral("ABCDEFGHIJ0123456789abcdefghij0123456789");
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("WEL邀请COME码"), QStringLiteral("WELCOME")},
        {forty, forty.left(30)},
        {QStringLiteral("码") + forty, forty.left(30)},
        // Outside U+4E00..U+9FA5 and everything not CJK passes: punctuation, full-width forms,
        // extension A and the ideographs after U+9FA5.
        {QStringLiteral("a-b_c.d，ｅ㐀龦 z"), QStringLiteral("a-b_c.d，ｅ㐀龦 z")},
        {QStringLiteral("一龥"), QString()},
    };
    for (const auto &[typed, kept] : cases)
        EXPECT_EQ(InviteView::filterCode(typed), kept) << typed.toStdString();
}

namespace {

// Where the field draws anything: the box around every pixel that is not its background.
QRect inked(QLineEdit *field)
{
    const QImage shot = field->grab().toImage();
    const QColor blank = shot.pixelColor(0, 0);
    QRect box;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            const QColor pixel = shot.pixelColor(x, y);
            if (std::abs(pixel.red() - blank.red()) + std::abs(pixel.green() - blank.green())
                    + std::abs(pixel.blue() - blank.blue()) + std::abs(pixel.alpha() - blank.alpha()) > 60)
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

} // namespace

// The hint stands in the field's middle whether or not the field has the keyboard, and typed text
// takes its place there.
TEST_F(InviteTest, theCodesHint_showsInTheMiddle_alsoWhileTheFieldHasTheFocus)
{
    QLineEdit *field = open().codeField();
    const int hintWidth = field->fontMetrics().horizontalAdvance(field->placeholderText());
    ASSERT_GT(hintWidth, 0);
    struct Case {
        const char *name;
        bool focused;
        QString text;
        int width;
    };
    const Case cases[] = {
        {"without the focus", false, QString(), hintWidth},
        {"with the focus", true, QString(), hintWidth},
        {"typed", true, QStringLiteral("WELCOME"), field->fontMetrics().horizontalAdvance(QStringLiteral("WELCOME"))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        window->activateWindow();
        if (c.focused)
            field->setFocus();
        else
            field->clearFocus();
        ASSERT_TRUE(settleUntil([&] { return field->hasFocus() == c.focused; }));
        field->setText(c.text);
        const QRect ink = inked(field);
        // The caret may stand beside the text, and glyphs end short of their advance.
        EXPECT_GE(ink.width(), c.width * 8 / 10) << ink.width();
        EXPECT_LE(ink.width(), c.width + 8) << ink.width();
        EXPECT_NEAR(ink.center().x(), field->width() / 2, 6);
    }
}

TEST_F(InviteTest, pastedCodes_areFilteredInTheField_andInTheState)
{
    open();
    EXPECT_EQ(pasted(QStringLiteral("AB中文CD")), QStringLiteral("ABCD"));
    EXPECT_EQ(page->bloc()->state().inviteCodeController->text(), QStringLiteral("ABCD"));
    const QString forty(40, QLatin1Char('7'));
    EXPECT_EQ(pasted(forty), forty.left(30));
    EXPECT_EQ(page->bloc()->state().inviteCodeController->text(), forty.left(30));
}

TEST_F(InviteTest, blankCode_showsTheHint_andSendsNothing)
{
    logIn();
    open();
    confirm(QStringLiteral("   "));
    ASSERT_TRUE(settleUntil([this] { return !toasts.empty(); }));
    EXPECT_EQ(toasts, std::vector<QString>{QStringLiteral("key:invite_code_hint")});
    settleBriefly();
    EXPECT_EQ(bindRequests(), 0);
}

// The backend binds the code to the user whose token the request carries.
TEST_F(InviteTest, goodCode_isBoundToTheLoggedInUser_andTheMainPageReplacesTheRoute)
{
    logIn();
    open();
    confirm(QStringLiteral("  WELCOME "));
    ASSERT_TRUE(settleUntil([this] { return stepped("index"); }));
    ASSERT_EQ(backend->bindings().size(), 1);
    EXPECT_EQ(backend->bindings().first().uuid, BackendDouble::demoUser().uuid);
    EXPECT_EQ(backend->bindings().first().code, QStringLiteral("WELCOME"));
    EXPECT_EQ(backend->requests(QStringLiteral("api/user/bindCode")).first().formValue(QStringLiteral("code")),
              QStringLiteral("WELCOME"));
    EXPECT_TRUE(toasts.empty());
}

TEST_F(InviteTest, refusedCode_showsTheBackendsMessage_andKeepsTheText)
{
    logIn();
    InviteView &view = open();
    confirm(QStringLiteral("NOPE-42"));
    ASSERT_TRUE(settleUntil([this] { return !toasts.empty(); }));
    EXPECT_EQ(toasts, std::vector<QString>{QStringLiteral("邀请码无效")});
    EXPECT_EQ(view.codeField()->text(), QStringLiteral("NOPE-42"));
    EXPECT_FALSE(stepped("index"));
    EXPECT_TRUE(backend->bindings().isEmpty());
}

// Without a login the backend knows no user to bind the code to, and says so.
TEST_F(InviteTest, codeWithoutALogin_isRefusedByTheBackend)
{
    open();
    confirm(QStringLiteral("WELCOME"));
    ASSERT_TRUE(settleUntil([this] { return !toasts.empty(); }));
    EXPECT_EQ(toasts, std::vector<QString>{QStringLiteral("登录已过期")});
    EXPECT_TRUE(backend->bindings().isEmpty());
}

TEST_F(InviteTest, secondConfirmWhileACheckRuns_sendsNoSecondRequest_andTheFirstStillCompletes)
{
    logIn();
    backend->setFault(QStringLiteral("api/user/bindCode"), BackendDouble::Fault::stallBeforeHeaders);
    InviteView &view = open();
    confirm(QStringLiteral("WELCOME"));
    ASSERT_TRUE(settleUntil([this] { return bindRequests() == 1; }));
    tap(view.confirmButton());
    tap(view.confirmButton());
    settleBriefly();
    EXPECT_EQ(bindRequests(), 1);
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "check"), 1);
}

// A request that brought no envelope had the request layer's own toast; no second toast follows.
TEST_F(InviteTest, failedRequest_leavesItsToastToTheRequestLayer)
{
    logIn();
    backend->setFault(QStringLiteral("api/user/bindCode"), BackendDouble::Fault::status500);
    open();
    confirm(QStringLiteral("WELCOME"));
    ASSERT_TRUE(settleUntil([this] { return !toaster->keys.isEmpty(); }));
    settleBriefly();
    EXPECT_EQ(toaster->keys, QStringList{QString::fromLatin1(NetX::serverErrorToast)});
    EXPECT_TRUE(toasts.empty());

    backend->setFault(QStringLiteral("api/user/bindCode"), BackendDouble::Fault::none);
    tap(page->view()->confirmButton());
    EXPECT_TRUE(settleUntil([this] { return stepped("index"); }));
}

// A backend that fails, is out of reach or never answers: the user sees one toast saying what went
// wrong (the request layer's where it has one, else the page's), and the code stays typed.
TEST_F(InviteTest, failingUnreachableOrSilentBackend_showsOneNetworkToast_andKeepsTheCode)
{
    logIn();
    InviteView &view = open();
    for (const BackendFailure &c : backendFailures) {
        SCOPED_TRACE(c.name);
        const auto failing = failBackend(QStringLiteral("api/user/bindCode"), c);
        toasts.clear();
        const qsizetype checks = std::count(steps.begin(), steps.end(), "check");
        confirm(QStringLiteral("WELCOME"));
        // The virtual clock moves on while the request waits, so a silent backend times out.
        const auto told = [&] { return !toaster->keys.isEmpty() || !toasts.empty(); };
        driveUntil(told, 200);
        ASSERT_TRUE(told());
        settleBriefly();
        EXPECT_EQ(std::count(steps.begin(), steps.end(), "check"), checks + 1);
        QStringList shown = requestLayerToasts();
        for (const QString &toast : toasts)
            shown << (toast.startsWith(QLatin1String("key:")) ? texts->textSpecial(toast.mid(4)) : toast);
        EXPECT_EQ(shown, QStringList{texts->text(c.shown)});
        EXPECT_EQ(view.codeField()->text(), QStringLiteral("WELCOME"));
    }
    EXPECT_FALSE(stepped("index"));
}

TEST_F(InviteTest, howToLink_opensTheAboutUsPage)
{
    InviteView &view = open();
    tap(view.howToLink());
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_TRUE(opened.front().startsWith(Constants::webHost() + QStringLiteral("/index.html?v=")));
}
