#include "core/turn_gate.h"

#include "core/error_guard.h"
#include "support/test_support.h"

#include <QFuture>
#include <QList>
#include <QPromise>

#include <gtest/gtest.h>

#include <qcoro/qcorofuture.h>

#include <memory>
#include <vector>

namespace {

// Holders that each take a turn of `gate`, note that they have it, and keep it until the test
// lets them go.
struct Holders {
    explicit Holders(TurnGate &gate)
        : gate(gate)
    {
    }

    void start(int count)
    {
        for (int i = 0; i < count; ++i) {
            const int id = int(releases.size());
            releases.push_back(std::make_unique<QPromise<void>>());
            releases.back()->start();
            ErrorGuard::spawn("holder", [this, id, release = releases.back()->future()]() -> QCoro::Task<> {
                const TurnGate::Turn turn = co_await gate.take();
                entered.append(id);
                co_await release;
                ++done;
            });
        }
        TestSupport::drainEvents();
    }

    void release(int id)
    {
        releases.at(size_t(id))->finish();
        TestSupport::drainEvents();
    }

    TurnGate &gate;
    std::vector<std::unique_ptr<QPromise<void>>> releases;
    QList<int> entered;
    int done = 0;
};

TEST(TurnGate, atMostItsTurnsAreHeld_andTheOthersGetThemInTheOrderTheyAsked)
{
    TurnGate gate(2);
    Holders holders(gate);
    holders.start(5);
    EXPECT_EQ(holders.entered, (QList<int>{0, 1}));
    EXPECT_EQ(gate.held(), 2);
    EXPECT_EQ(gate.waiting(), 3);

    holders.release(1);
    EXPECT_EQ(holders.entered, (QList<int>{0, 1, 2}));
    EXPECT_EQ(gate.held(), 2);
    holders.release(0);
    holders.release(2);
    EXPECT_EQ(holders.entered, (QList<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(gate.waiting(), 0);

    holders.release(3);
    holders.release(4);
    EXPECT_EQ(holders.done, 5);
    EXPECT_EQ(gate.held(), 0);
    // Free turns are taken at once again.
    holders.start(1);
    EXPECT_EQ(holders.entered.size(), 6);
    holders.release(5);
}

TEST(TurnGate, aGateThatGoesLetsItsWaitersThrough)
{
    auto gate = std::make_unique<TurnGate>(1);
    Holders holders(*gate);
    holders.start(3);
    EXPECT_EQ(holders.entered, (QList<int>{0}));
    gate.reset();
    TestSupport::drainEvents();
    EXPECT_EQ(holders.entered, (QList<int>{0, 1, 2}));
    // Their turns go back to what is left of the gate without harm.
    for (int id = 0; id < 3; ++id)
        holders.release(id);
    EXPECT_EQ(holders.done, 3);
}

} // namespace
