// The tests' wait for a condition, which many tests lean on.
#include "support/test_support.h"

#include <QByteArray>
#include <QList>

#include <gtest/gtest.h>

TEST(WaitUntilTest, aConditionThatConsumesWhatItSees_endsTheWaitTheFirstTimeItHolds)
{
    // Lines as a process's output is read: each look takes what came since the last one.
    QList<QByteArray> output = {"saved 1\n", "saved 2\n", "saved 3\n", "saved 4\n"};
    const auto readOnce = [&] { return output.isEmpty() ? QByteArray() : output.takeFirst(); };
    EXPECT_TRUE(TestSupport::waitUntil([&] { return readOnce().contains("saved 2"); }, 2000));
    EXPECT_EQ(output.size(), 2);
}
