#include "net_fixture.h"

#include <QCoreApplication>
#include <QThread>

namespace {

class NetFixturePump : public NetFixture {};

} // namespace

// A condition that takes longer to look at than a turn of the pump (a file read under its lock on
// a busy machine, as a check of what a window saved is) still lets the loop's events in: the work
// posted before the wait runs, and the wait ends with it instead of at its one-minute guard.
TEST_F(NetFixturePump, aConditionSlowerThanATurn_stillLetsThePostedWorkRun)
{
    bool ran = false;
    QMetaObject::invokeMethod(QCoreApplication::instance(), [&ran] { ran = true; }, Qt::QueuedConnection);
    driveUntil([&ran] {
        QThread::msleep(10);
        return ran;
    }, 0);
    EXPECT_TRUE(ran);
}
