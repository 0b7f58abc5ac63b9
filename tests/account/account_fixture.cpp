#include "account_fixture.h"

#include "core/i18n.h"
#include "net/account_manager.h"
#include "net/login_entity.h"
#include "ui/uix.h"
#include "ui/valid_hit.h"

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
    TestSupport::waitUntil([] { return false; }, 300);
}

void AccountScreenTest::tap(QWidget *control)
{
    ValidHit::resetForTests();
    QTest::mouseClick(control, Qt::LeftButton, {}, control->rect().center());
}

bool AccountScreenTest::stepped(const std::string &step) const
{
    return std::find(steps.begin(), steps.end(), step) != steps.end();
}

void AccountScreenTest::logIn()
{
    account->setLoginData(LoginEntity::fromJson(backend->loginData(BackendDouble::demoUser())));
}
