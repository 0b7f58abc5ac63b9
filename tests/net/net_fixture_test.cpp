#include "net_fixture.h"

#include <QObject>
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
    // Queued to an object of the case, not to the application: when the pump fails to run it,
    // the call goes with the object instead of writing to this case's ended frame later.
    QObject receiver;
    QMetaObject::invokeMethod(&receiver, [&ran] { ran = true; }, Qt::QueuedConnection);
    driveUntil([&ran] {
        QThread::msleep(10);
        return ran;
    }, 0);
    EXPECT_TRUE(ran);
}
