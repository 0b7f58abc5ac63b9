/*
 * Gives each list test a virtual clock, an open tap guard and fresh texts, then puts the
 * process-wide scale and error handler back; clock moves and taps drain events before they return.
 */
#include "ui/list_view_test_base.h"

#include "core/error_guard.h"
#include "core/sp.h"
#include "platform/screen_adapter2.h"
#include "support/test_support.h"
#include "ui/controls/valid_hit.h"

#include <QTest>

void ListViewTestBase::SetUp()
{
    clock.install();
    ValidHit::resetForTests();
    m_uiFactor = ScreenAdapter2::uiFactor();
    texts = TestSupport::freshTexts();
}

void ListViewTestBase::TearDown()
{
    // Waits end first, so what this queues is drained while the test's scale is still set.
    clock.endLeftWaits();
    TestSupport::drainEvents();
    ScreenAdapter2::setUiFactor(m_uiFactor);
    ErrorGuard::resetHandler();
    SP::closeForTests();
}

void ListViewTestBase::advance(qint64 ms)
{
    clock.advance(ms);
    TestSupport::drainEvents();
}

void ListViewTestBase::tap(QWidget *target)
{
    QTest::mouseClick(target, Qt::LeftButton);
    // Past the guard's 200 ms, so the next tap of the case counts.
    advance(250);
}
