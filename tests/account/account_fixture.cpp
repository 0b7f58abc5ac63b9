/*
 * Sets up what the account screen tests share on top of the network doubles: a shown window, the
 * texts, and helpers that wait, click, log in or break the backend. A test breaks an endpoint with
 * failBackend(), acts on its page, waits with settleUntil(), then compares `steps` and the toasts.
 */
#include "account_fixture.h"

#include "core/i18n.h"
#include "net/account_manager.h"
#include "net/login_entity.h"
#include "ui/controls/valid_hit.h"
#include "ui/uix.h"

#include <QTest>

void AccountScreenTest::SetUp()
{
    NetFixture::SetUp();
    ValidHit::resetForTests();
    texts = TestSupport::freshTexts();
    window = std::make_unique<QWidget>();
    window->resize(350, 672);
    window->show();
    uix = std::make_shared<UIX>([this] { return window.get(); }, texts);
}

void AccountScreenTest::TearDown()
{
    // The UIX's callback reads `window`, so the UIX goes first; the network doubles go last.
    uix.reset();
    window.reset();
    TestSupport::settle();
    ValidHit::resetForTests();
    NetFixture::TearDown();
}

bool AccountScreenTest::settleUntil(const std::function<bool()> &done)
{
    driveUntil(done, 0);
    return done();
}

void AccountScreenTest::settleBriefly()
{
    // The condition never holds, so the wait always runs its full length.
    TestSupport::waitUntil([] { return false; }, 300);
}

void AccountScreenTest::tap(QWidget *control)
{
    // Forgets the previous click, so that two taps in quick succession both reach the control.
    ValidHit::resetForTests();
    QTest::mouseClick(control, Qt::LeftButton, {}, control->rect().center());
}

bool AccountScreenTest::stepped(const std::string &step) const
{
    return std::find(steps.begin(), steps.end(), step) != steps.end();
}

QStringList AccountScreenTest::requestLayerToasts() const
{
    QStringList shown;
    for (const QString &key : toaster->keys)
        shown << texts->textSpecial(key);
    return shown;
}

AccountScreenTest::UnreachableBackend::UnreachableBackend()
    : m_before(qgetenv("PIXVANE_BACKEND_URL"))
{
    // `m_before` already holds the old address here, because members are initialised before this
    // body runs.
    qputenv("PIXVANE_BACKEND_URL", QStringLiteral("http://127.0.0.1:%1").arg(m_closed.port()).toUtf8());
}

AccountScreenTest::UnreachableBackend::~UnreachableBackend()
{
    qputenv("PIXVANE_BACKEND_URL", m_before);
}

const std::vector<AccountScreenTest::BackendFailure> AccountScreenTest::backendFailures = {
    {"server error 500", BackendDouble::Fault::status500, false, LangKey::net_error_try4},
    {"connection refused", BackendDouble::Fault::none, true, LangKey::net_error_try},
    {"no answer", BackendDouble::Fault::stallBeforeHeaders, false, LangKey::net_error_try2},
};

std::unique_ptr<AccountScreenTest::UnreachableBackend> AccountScreenTest::failBackend(const QString &path,
                                                                                      const BackendFailure &failure)
{
    // A fault stays set until the next call for the path; the "connection refused" case thus also
    // clears the 500 set before it.
    backend->setFault(path, failure.fault);
    toaster->keys.clear();
    // The caller must keep the result: dropping it puts the old address back at once.
    return failure.unreachable ? std::make_unique<UnreachableBackend>() : nullptr;
}

void AccountScreenTest::logIn()
{
    // Sends no login request, so the backend's record of requests stays as it was.
    account->setLoginData(LoginEntity::fromJson(backend->loginData(BackendDouble::demoUser())));
}
