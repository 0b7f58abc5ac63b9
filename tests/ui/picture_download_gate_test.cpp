#include "ui/pictures/picture_download_gate.h"

#include "core/body_room.h"
#include "core/error_guard.h"
#include "support/test_support.h"
#include "support/virtual_timer_service.h"

#include <gtest/gtest.h>

#include <QHash>

#include <algorithm>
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

    // The name service of the tests: three names of one address and one of another; any other
    // name has none.
    static QCoro::Task<QString> lookUp(QString host)
    {
        static const QHash<QString, QString> addresses{{QStringLiteral("one.test"), QStringLiteral("10.0.0.7")},
                                                       {QStringLiteral("two.test"), QStringLiteral("10.0.0.7")},
                                                       {QStringLiteral("three.test"), QStringLiteral("10.0.0.7")},
                                                       {QStringLiteral("other.test"), QStringLiteral("10.0.0.8")}};
        co_return addresses.value(host);
    }
    static std::unique_ptr<PictureDownloadGate> makeGate() { return std::make_unique<PictureDownloadGate>(lookUp); }

    VirtualTimerService clock;
};

TEST_F(GateTest, bodiesPastTheSmallRoomWaitForOneOfTwoLargeTurns_whileSmallOnesPass)
{
    const auto gate = makeGate();
    Downloads downloads(*gate);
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
    const auto gate = makeGate();
    Downloads downloads(*gate);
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
// within the totals: a server whose downloads all ended and wait for their decode holds only its
// own share of those under way. The scheme and the port tell servers apart as the address does.
TEST_F(GateTest, eachServerPassesWithinItsShares_allWithinTheTotals)
{
    constexpr int connections = PictureDownloadGate::connectionsPerServer;
    constexpr int underWay = PictureDownloadGate::underWayPerServer;
    {
        auto gate = makeGate();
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
        const auto gate = makeGate();
        Downloads first(*gate, QStringLiteral("https://cdn.test"));
        Downloads second(*gate, QStringLiteral("http://cdn.test"));
        Downloads third(*gate, QStringLiteral("https://other.test"));
        first.start(connections);
        second.start(connections);
        ASSERT_EQ(first.enteredCount() + second.enteredCount(), PictureDownloadGate::connectionsAtOnce);
        third.start(1);
        EXPECT_EQ(third.enteredCount(), 0) << "past the connections in all";
        second.downloaded(0, 1);
        EXPECT_EQ(third.enteredCount(), 1);
    }
}

// A server is the address its downloads reach: names of one address, and the address written as
// IPv6, share one server's connections; another address has its own.
TEST_F(GateTest, namesOfOneAddressShareOneServersShare)
{
    constexpr int connections = PictureDownloadGate::connectionsPerServer;
    auto gate = makeGate();
    std::vector<std::unique_ptr<Downloads>> sameAddress;
    for (const char *server : {"https://one.test", "https://two.test", "https://three.test", "https://10.0.0.7",
                               "https://[::ffff:10.0.0.7]"}) {
        sameAddress.push_back(std::make_unique<Downloads>(*gate, QString::fromLatin1(server)));
        sameAddress.back()->start(connections);
    }
    int entered = 0;
    for (const auto &downloads : sameAddress)
        entered += downloads->enteredCount();
    EXPECT_EQ(entered, connections);
    Downloads otherPort(*gate, QStringLiteral("https://two.test:8443"));
    otherPort.start(1);
    EXPECT_EQ(otherPort.enteredCount(), 1);
    Downloads other(*gate, QStringLiteral("https://other.test"));
    other.start(connections);
    EXPECT_EQ(other.enteredCount(), PictureDownloadGate::connectionsAtOnce - connections - 1);
    // The waiters left are let through before their downloads go.
    gate.reset();
    TestSupport::drainEvents();
}

// A download that stalls gives up its turns of those under way with its connection's, and goes on
// set aside within its server's share: while two servers' downloads all stall, a third's pass as
// soon as the stalled ones are set aside. Past the bound of those set aside, the one set aside
// longest is withdrawn.
TEST_F(GateTest, stalledDownloadsAreSetAside_pastTheBoundTheLongestIsWithdrawn)
{
    constexpr int connections = PictureDownloadGate::connectionsPerServer;
    constexpr int underWay = PictureDownloadGate::underWayPerServer;
    static_assert(PictureDownloadGate::asideAtOnce == 2 * underWay);
    auto gate = makeGate();
    Downloads first(*gate, QStringLiteral("https://a.test"));
    Downloads second(*gate, QStringLiteral("https://b.test"));
    first.start(underWay);
    second.start(underWay);
    ASSERT_EQ(first.enteredCount(), connections);
    ASSERT_EQ(second.enteredCount(), connections);

    const auto stall = [&] {
        clock.advance(PictureDownloadGate::stallMs);
        TestSupport::drainEvents();
    };
    const auto withdrawn = [](const Downloads &downloads) {
        return int(std::count_if(downloads.passes.begin(), downloads.passes.end(),
                                 [](const auto &pass) { return pass && pass->room()->withdrawn(); }));
    };
    stall();
    EXPECT_TRUE(first.passes[0]->setAside());
    EXPECT_EQ(first.enteredCount() + second.enteredCount(), 2 * underWay) << "the stalls held those under way";
    stall();
    // Both servers' downloads all stall, each server to its whole share.
    Downloads third(*gate, QStringLiteral("https://c.test"));
    third.start(underWay);
    EXPECT_EQ(third.enteredCount(), connections);
    EXPECT_EQ(withdrawn(first) + withdrawn(second), 0);

    stall();
    EXPECT_EQ(third.enteredCount(), underWay);
    EXPECT_EQ(withdrawn(first) + withdrawn(second), connections);
    for (int i = 0; i < connections; ++i)
        EXPECT_TRUE(first.passes[size_t(i)]->room()->withdrawn()) << i;
    EXPECT_EQ(withdrawn(third), 0);
    gate.reset();
    TestSupport::drainEvents();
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
        auto gate = makeGate();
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

// Whatever its pace, a download under way past a floor window gives its turns up while its server
// holds more than its part of the connections and another server's downloads wait: they pass,
// each server keeping its part. A server within its part, or with nobody else waiting, keeps its
// downloads however long they run.
TEST_F(GateTest, pastAWindowAServerHoldingMoreThanItsPartMakesRoomForAnotherServer)
{
    constexpr int connections = PictureDownloadGate::connectionsPerServer;
    const struct {
        const char *why;
        int first;
        int second;
        int waiting;
        // After the window: set aside of each busy server's, and the waiting server's passes.
        int firstAside;
        int secondAside;
        int entered;
    } cases[] = {
        {"alone, at any pace", 2 * connections, 0, 0, 0, 0, 0},
        // 16 connections among three: a server keeps 5.
        {"two servers hold every connection", connections, connections, connections, 3, 3, 6},
        {"one within its part keeps its downloads", 4, connections, connections, 0, 3, 7},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        auto gate = makeGate();
        Downloads first(*gate, QStringLiteral("https://a.test"));
        Downloads second(*gate, QStringLiteral("https://b.test"));
        Downloads waiting(*gate, QStringLiteral("https://c.test"));
        first.start(c.first);
        second.start(c.second);
        waiting.start(c.waiting);
        const int enteredBefore = waiting.enteredCount();
        // Each download moves at half again the floor rate, so none is set aside for its pace.
        constexpr int stepMs = PictureDownloadGate::floorWindowMs / 8;
        const auto move = [](Downloads &downloads) {
            for (const auto &pass : downloads.passes) {
                if (pass)
                    pass->room()->arrived(PictureDownloadGate::floorBytesPerSecond * 3 / 2 * stepMs / 1000);
            }
        };
        const auto run = [&](int ms) {
            clock.advanceInSteps(ms, ms / stepMs, [&] {
                move(first);
                move(second);
                move(waiting);
                TestSupport::drainEvents();
            });
            TestSupport::drainEvents();
        };
        const auto aside = [](const Downloads &downloads) {
            return int(std::count_if(downloads.passes.begin(), downloads.passes.end(),
                                     [](const auto &pass) { return pass && pass->setAside(); }));
        };
        run(PictureDownloadGate::floorWindowMs - stepMs);
        EXPECT_EQ(waiting.enteredCount(), enteredBefore) << "before the window ends";

        run(stepMs);
        EXPECT_EQ(aside(first), c.firstAside);
        EXPECT_EQ(aside(second), c.secondAside);
        EXPECT_EQ(waiting.enteredCount(), c.entered);
        // From there each holds no more than its part: nothing more moves.
        run(2 * PictureDownloadGate::floorWindowMs);
        EXPECT_EQ(aside(first), c.firstAside);
        EXPECT_EQ(aside(second), c.secondAside);
        EXPECT_EQ(aside(waiting), 0);
        EXPECT_EQ(waiting.enteredCount(), c.entered);
        gate.reset();
        TestSupport::drainEvents();
    }
}

TEST_F(GateTest, aGateThatGoesLetsItsWaitersThroughWithoutAPass)
{
    auto gate = makeGate();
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
