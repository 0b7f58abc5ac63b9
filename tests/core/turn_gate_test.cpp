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

    // Returns the first holder's id.
    int start(int count, QString party = {})
    {
        const int first = int(releases.size());
        for (int i = 0; i < count; ++i) {
            const int id = int(releases.size());
            releases.push_back(std::make_unique<QPromise<void>>());
            releases.back()->start();
            ErrorGuard::spawn("holder", [this, id, party, release = releases.back()->future()]() -> QCoro::Task<> {
                const TurnGate::Turn turn = co_await gate.take(party);
                entered.append(id);
                co_await release;
                ++done;
            });
        }
        TestSupport::drainEvents();
        return first;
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

// The parties of the tests below: three servers, say.
const QString a = QStringLiteral("a");
const QString b = QStringLiteral("b");
const QString c = QStringLiteral("c");

// A party that came late is not kept behind all the waiters of one that asked first: a turn given
// back goes to the waiting party that holds the fewest, the one that asked first among those.
TEST(TurnGate, aTurnGivenBackGoesToTheWaitingPartyHoldingTheFewest)
{
    TurnGate gate(3);
    Holders holders(gate);
    const int a0 = holders.start(3, a);
    const int a3 = holders.start(2, a);
    const int b0 = holders.start(2, b);
    const int c0 = holders.start(1, c);
    EXPECT_EQ(holders.entered, (QList<int>{a0, a0 + 1, a0 + 2}));

    // b and c hold none: b asked first.
    holders.release(a0);
    EXPECT_EQ(holders.entered.last(), b0);
    // c holds none, a and b one each: c passes before those that asked earlier.
    holders.release(a0 + 1);
    EXPECT_EQ(holders.entered.last(), c0);
    EXPECT_EQ(gate.held(a), 1);
    EXPECT_EQ(gate.held(b), 1);
    EXPECT_EQ(gate.held(c), 1);
    // a and b hold one each: a asked first.
    holders.release(c0);
    EXPECT_EQ(holders.entered.last(), a3);
    // b holds none now, a two: b's waiter passes before a's, which asked earlier.
    holders.release(b0);
    EXPECT_EQ(holders.entered.last(), b0 + 1);
    holders.release(a0 + 2);
    EXPECT_EQ(holders.entered.last(), a3 + 1);
    EXPECT_EQ(gate.waiting(), 0);
    for (const int id : {a3, a3 + 1, b0 + 1})
        holders.release(id);
    EXPECT_EQ(holders.done, 8);
    EXPECT_EQ(gate.held(), 0);
    EXPECT_EQ(gate.held(a) + gate.held(b) + gate.held(c), 0);
}

// A party holds past its part only while another party waits, and only beyond the turns shared
// evenly among those that hold or wait.
TEST(TurnGate, aPartyHoldsPastItsPartOnlyWhileAnotherWaits)
{
    TurnGate gate(6);
    Holders holders(gate);
    holders.start(4, a);
    holders.start(2, b);
    holders.start(3, a);
    EXPECT_FALSE(gate.holdsPastItsPart(a)) << "only its own wait";
    EXPECT_FALSE(gate.holdsPastItsPart(b));

    holders.start(1, b);
    EXPECT_TRUE(gate.holdsPastItsPart(a)) << "4 of 6 between two";
    EXPECT_FALSE(gate.holdsPastItsPart(b)) << "2 of 6 between two";

    holders.start(1, c);
    EXPECT_TRUE(gate.holdsPastItsPart(a)) << "4 of 6 among three";
    EXPECT_FALSE(gate.holdsPastItsPart(b)) << "2 of 6 among three";
    EXPECT_FALSE(gate.holdsPastItsPart(c));
    EXPECT_FALSE(gate.holdsPastItsPart(QStringLiteral("none")));

    for (int id = 0; id < 11; ++id)
        holders.release(id);
    EXPECT_EQ(holders.done, 11);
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
