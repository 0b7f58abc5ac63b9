#include "ui/pictures/picture_download_gate.h"

#include "core/body_room.h"
#include "core/error_guard.h"
#include "support/test_support.h"
#include "support/virtual_timer_service.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using Pass = PictureDownloadGate::Pass;

// Downloads from one server that each ask the gate for a pass and keep it until the test lets it
// go.
struct Downloads {
    explicit Downloads(PictureDownloadGate &gate, QString server = QStringLiteral("https://cdn.test"))
        : gate(gate)
        , server(std::move(server))
    {
    }

    void start(int count)
    {
        for (int i = 0; i < count; ++i) {
            const size_t at = passes.size();
            passes.emplace_back();
            entered.push_back(false);
            ErrorGuard::spawn("download", [this, at]() -> QCoro::Task<> {
                auto entering = gate.enter(server + QStringLiteral("/picture%1.png").arg(at));
                std::shared_ptr<Pass> pass = co_await entering;
                passes[at] = std::move(pass);
                entered[at] = true;
            });
        }
        TestSupport::drainEvents();
    }

    int enteredCount() const { return int(std::count(entered.begin(), entered.end(), true)); }
    // Passes the gate let through that have room past the small one.
    int roomy() const
    {
        return int(std::count_if(passes.begin(), passes.end(), [](const auto &pass) {
            return pass && pass->room()->granted() > PictureDownloadGate::smallBodyBytes;
        }));
    }

    // Lets the connection turns of the passes [from, to) go, as their downloads end.
    void downloaded(int from, int to)
    {
        for (int i = from; i < to; ++i)
            passes[size_t(i)]->downloaded();
        TestSupport::drainEvents();
    }

    PictureDownloadGate &gate;
    QString server;
    std::vector<std::shared_ptr<Pass>> passes;
    std::vector<bool> entered;
};

struct GateTest : testing::Test {
    void SetUp() override { clock.install(); }

    VirtualTimerService clock;
};

TEST_F(GateTest, bodiesPastTheSmallRoomWaitForOneOfTwoLargeTurns_whileSmallOnesPass)
{
    PictureDownloadGate gate;
    Downloads downloads(gate);
    downloads.start(3);
    ASSERT_EQ(downloads.enteredCount(), 3);
    for (const auto &pass : downloads.passes)
        pass->room()->ask(PictureDownloadGate::smallBodyBytes * 10);
    TestSupport::drainEvents();
    EXPECT_EQ(downloads.roomy(), PictureDownloadGate::largeAtOnce);
    EXPECT_EQ(downloads.passes[2]->room()->granted(), PictureDownloadGate::smallBodyBytes);

    // The connections left go to small bodies meanwhile.
    downloads.start(PictureDownloadGate::connectionsPerServer - 3);
    EXPECT_EQ(downloads.enteredCount(), PictureDownloadGate::connectionsPerServer);

    // A large body decoded and let go gives its turn to the next.
    downloads.passes[0].reset();
    TestSupport::drainEvents();
    EXPECT_GT(downloads.passes[2]->room()->granted(), PictureDownloadGate::smallBodyBytes);
    EXPECT_EQ(downloads.roomy(), PictureDownloadGate::largeAtOnce);
}

// A download that ended gives its connection to the next at once; its body still counts among
// those under way until it goes.
TEST_F(GateTest, aDownloadThatEndedGivesItsConnectionUp_itsBodyStillCountsUntilItGoes)
{
    PictureDownloadGate gate;
    Downloads downloads(gate);
    downloads.start(PictureDownloadGate::underWayPerServer + 1);
    EXPECT_EQ(downloads.enteredCount(), PictureDownloadGate::connectionsPerServer);

    for (int i = 0; i < PictureDownloadGate::connectionsPerServer; ++i)
        downloads.passes[size_t(i)]->downloaded();
    TestSupport::drainEvents();
    EXPECT_EQ(downloads.enteredCount(), PictureDownloadGate::underWayPerServer);
    // A connection is free, but the bodies under way are as many as may be.
    downloads.passes[size_t(PictureDownloadGate::connectionsPerServer)]->downloaded();
    TestSupport::drainEvents();
    EXPECT_EQ(downloads.enteredCount(), PictureDownloadGate::underWayPerServer);

    downloads.passes[0].reset();
    TestSupport::drainEvents();
    EXPECT_EQ(downloads.enteredCount(), PictureDownloadGate::underWayPerServer + 1);
}

// Each server's downloads pass within its shares, whatever another server's hold, and all of them
// within the totals: a server whose downloads all gave their connections up (stalled, or far
// below the floor rate) holds only its own share of those under way. The scheme and the port
// tell servers apart as the host does.
TEST_F(GateTest, eachServerPassesWithinItsShares_allWithinTheTotals)
{
    constexpr int connections = PictureDownloadGate::connectionsPerServer;
    constexpr int underWay = PictureDownloadGate::underWayPerServer;
    {
        auto gate = std::make_unique<PictureDownloadGate>();
        Downloads slow(*gate, QStringLiteral("https://cdn.test"));
        Downloads other(*gate, QStringLiteral("https://cdn.test:8443"));
        slow.start(2 * underWay);
        EXPECT_EQ(slow.enteredCount(), connections);
        slow.downloaded(0, connections);
        EXPECT_EQ(slow.enteredCount(), underWay);
        slow.downloaded(connections, underWay);
        EXPECT_EQ(slow.enteredCount(), underWay) << "past its share";

        other.start(underWay);
        EXPECT_EQ(other.enteredCount(), connections);
        other.downloaded(0, connections);
        EXPECT_EQ(other.enteredCount(), PictureDownloadGate::underWayAtOnce - underWay) << "past the total under way";
        // The turn one lets go passes to the first that waits for the total.
        slow.passes[0].reset();
        TestSupport::drainEvents();
        EXPECT_EQ(other.enteredCount(), PictureDownloadGate::underWayAtOnce - underWay + 1);
        EXPECT_EQ(slow.enteredCount(), underWay);
        // The waiters left are let through before their downloads go.
        gate.reset();
        TestSupport::drainEvents();
    }
    {
        PictureDownloadGate gate;
        Downloads first(gate, QStringLiteral("https://cdn.test"));
        Downloads second(gate, QStringLiteral("http://cdn.test"));
        Downloads third(gate, QStringLiteral("https://other.test"));
        first.start(connections);
        second.start(connections);
        ASSERT_EQ(first.enteredCount() + second.enteredCount(), PictureDownloadGate::connectionsAtOnce);
        third.start(1);
        EXPECT_EQ(third.enteredCount(), 0) << "past the connections in all";
        second.downloaded(0, 1);
        EXPECT_EQ(third.enteredCount(), 1);
    }
}

// A download far below the floor rate gives its connection up within a window of the floor, long
// before its own time-outs, though it never pauses for the stall bound; one at the floor keeps it.
TEST_F(GateTest, aDownloadFarBelowTheFloorRateGivesItsConnectionUp)
{
    const struct {
        const char *why;
        int everyMs;
        qint64 bytes;
        bool givesUp;
    } cases[] = {
        {"a byte each time before the stall bound", PictureDownloadGate::stallMs - 100, 1, true},
        {"at the floor", 500, PictureDownloadGate::floorBytesPerSecond / 2, false},
    };
    constexpr int connections = PictureDownloadGate::connectionsPerServer;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        auto gate = std::make_unique<PictureDownloadGate>();
        Downloads downloads(*gate);
        downloads.start(connections + 1);
        ASSERT_EQ(downloads.enteredCount(), connections);
        const qint64 started = clock.nowMs();
        const auto moving = [&] {
            for (int i = 0; i < connections; ++i)
                downloads.passes[size_t(i)]->room()->arrived(c.bytes);
        };
        while (downloads.enteredCount() == connections && clock.nowMs() - started < 4 * PictureDownloadGate::floorWindowMs) {
            moving();
            clock.advance(c.everyMs);
            TestSupport::drainEvents();
        }
        if (c.givesUp) {
            EXPECT_EQ(downloads.enteredCount(), connections + 1);
            EXPECT_LE(clock.nowMs() - started, PictureDownloadGate::floorWindowMs + c.everyMs);
        } else {
            EXPECT_EQ(downloads.enteredCount(), connections);
        }
        gate.reset();
        TestSupport::drainEvents();
    }
}

TEST_F(GateTest, aGateThatGoesLetsItsWaitersThroughWithoutAPass)
{
    auto gate = std::make_unique<PictureDownloadGate>();
    Downloads downloads(*gate);
    downloads.start(PictureDownloadGate::connectionsPerServer + 2);
    downloads.passes[0]->room()->ask(PictureDownloadGate::smallBodyBytes * 10);
    gate.reset();
    TestSupport::drainEvents();
    EXPECT_EQ(downloads.enteredCount(), PictureDownloadGate::connectionsPerServer + 2);
    EXPECT_FALSE(downloads.passes.back());
    // A pass kept beyond its gate still works and gives its turns back harmlessly.
    downloads.passes[1]->downloaded();
    downloads.passes.clear();
    TestSupport::drainEvents();
}

} // namespace
