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

// Downloads that each ask the gate for a pass and keep it until the test lets it go.
struct Downloads {
    explicit Downloads(PictureDownloadGate &gate)
        : gate(gate)
    {
    }

    void start(int count)
    {
        for (int i = 0; i < count; ++i) {
            const size_t at = passes.size();
            passes.emplace_back();
            entered.push_back(false);
            ErrorGuard::spawn("download", [this, at]() -> QCoro::Task<> {
                auto entering = gate.enter();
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

    PictureDownloadGate &gate;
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
    downloads.start(PictureDownloadGate::connectionsAtOnce - 3);
    EXPECT_EQ(downloads.enteredCount(), PictureDownloadGate::connectionsAtOnce);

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
    downloads.start(PictureDownloadGate::underWayAtOnce + 1);
    EXPECT_EQ(downloads.enteredCount(), PictureDownloadGate::connectionsAtOnce);

    for (int i = 0; i < PictureDownloadGate::connectionsAtOnce; ++i)
        downloads.passes[size_t(i)]->downloaded();
    TestSupport::drainEvents();
    EXPECT_EQ(downloads.enteredCount(), PictureDownloadGate::underWayAtOnce);
    // A connection is free, but the bodies under way are as many as may be.
    downloads.passes[size_t(PictureDownloadGate::connectionsAtOnce)]->downloaded();
    TestSupport::drainEvents();
    EXPECT_EQ(downloads.enteredCount(), PictureDownloadGate::underWayAtOnce);

    downloads.passes[0].reset();
    TestSupport::drainEvents();
    EXPECT_EQ(downloads.enteredCount(), PictureDownloadGate::underWayAtOnce + 1);
}

TEST_F(GateTest, aGateThatGoesLetsItsWaitersThroughWithoutAPass)
{
    auto gate = std::make_unique<PictureDownloadGate>();
    Downloads downloads(*gate);
    downloads.start(PictureDownloadGate::connectionsAtOnce + 2);
    downloads.passes[0]->room()->ask(PictureDownloadGate::smallBodyBytes * 10);
    gate.reset();
    TestSupport::drainEvents();
    EXPECT_EQ(downloads.enteredCount(), PictureDownloadGate::connectionsAtOnce + 2);
    EXPECT_FALSE(downloads.passes.back());
    // A pass kept beyond its gate still works and gives its turns back harmlessly.
    downloads.passes[1]->downloaded();
    downloads.passes.clear();
    TestSupport::drainEvents();
}

} // namespace
