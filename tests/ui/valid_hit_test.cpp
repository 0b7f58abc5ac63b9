/*
 * Checks that ValidHit::run() runs an action and returns true, or drops it and returns false when
 * it comes too soon after the last accepted one. The guard's state is static, so the fixture
 * resets it around each test, and time comes from a TimerService the tests move by hand. Two tests
 * call run() directly, one reaches it through mouse clicks, and the last checks what a press
 * draws.
 */
#include "ui/controls/common_tap.h"
#include "ui/controls/icon_tap.h"
#include "ui/controls/image_tap.h"
#include "ui/controls/valid_hit.h"

#include "support/virtual_timer_service.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace {

class ValidHitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        clock.install();
        ValidHit::resetForTests();
    }
    void TearDown() override { ValidHit::resetForTests(); }

    VirtualTimerService clock;
};

// A clock the test sets, backwards too (the machine's time can be changed).
class SetClock : public TimerService {
public:
    qint64 nowMs() const override { return now; }
    // Hands out no handle and never calls the callback, so this clock suits only code that reads
    // nowMs().
    std::unique_ptr<TimerHandle> start(int, bool, std::function<void()>) override { return nullptr; }
    qint64 now = 5'000'000;
};

struct TapCase {
    const char *label;
    std::vector<qint64> tapsAtMs;  // clock offsets of the taps, in order
    std::vector<bool> accepted;
};

TEST_F(ValidHitTest, aTapWithin200MsOfTheLastAcceptedOneIsDropped)
{
    // The bound is inclusive: 200 ms is dropped, 201 ms accepted. In {0, 150, 210} the last tap is
    // 60 ms after the dropped one but 210 ms after the accepted one, so it runs.
    const TapCase cases[] = {
        {"one tap", {0}, {true}},
        {"150 ms apart", {0, 150}, {true, false}},
        {"250 ms apart", {0, 250}, {true, true}},
        {"exactly 200 ms apart", {0, 200}, {true, false}},
        {"201 ms apart", {0, 201}, {true, true}},
        {"a dropped tap does not extend the guard", {0, 150, 210}, {true, false, true}},
        {"same millisecond", {0, 0}, {true, false}},
        // A clock set back by more than a second (the machine's time changed) no longer blocks.
        {"clock set back 5 s", {0, -5000}, {true, true}},
        {"clock set back 500 ms", {0, -500}, {true, false}},
    };
    for (const TapCase &c : cases) {
        SCOPED_TRACE(c.label);
        // Each row starts at the same clock value, so without this reset its first tap would count
        // as a repeat of the previous row's.
        ValidHit::resetForTests();
        SetClock setClock;
        TimerService::setInstance(&setClock);
        const qint64 start = setClock.now;
        std::vector<bool> accepted;
        int runs = 0;
        for (const qint64 at : c.tapsAtMs) {
            setClock.now = start + at;
            accepted.push_back(ValidHit::run([&] { ++runs; }));
        }
        // setClock dies with this pass, so the fixture's clock takes over again first.
        clock.install();
        EXPECT_EQ(accepted, c.accepted);
        EXPECT_EQ(runs, std::count(c.accepted.begin(), c.accepted.end(), true));
    }
}

TEST_F(ValidHitTest, aFailingOrMissingActionStillStartsTheGuard)
{
    // True means the tap was accepted, not that its action succeeded: the exception stays inside
    // run().
    EXPECT_TRUE(ValidHit::run([] { throw std::runtime_error("broken action"); }));
    clock.advance(100);
    EXPECT_FALSE(ValidHit::run([] {}));
    clock.advance(150);
    // 250 ms after the throwing action, so even a null action is accepted, and it starts the guard
    // that drops the tap 199 ms later.
    EXPECT_TRUE(ValidHit::run(nullptr));
    clock.advance(199);
    EXPECT_FALSE(ValidHit::run([] {}));
}

TEST_F(ValidHitTest, theGuardIsSharedByEveryTapWrapperOfTheWindow)
{
    QStringList ran;
    CommonTap common([&] { ran << "common"; }, new QLabel("a"));
    IconTap icon([&] { ran << "icon"; }, new QLabel("b"));
    ImageTap image([&] { ran << "image"; }, new QLabel("c"));
    for (QWidget *w : {static_cast<QWidget *>(&common), static_cast<QWidget *>(&icon), static_cast<QWidget *>(&image)})
        w->resize(40, 20);

    QTest::mouseClick(&common, Qt::LeftButton);
    clock.advance(150);
    QTest::mouseClick(&icon, Qt::LeftButton);
    clock.advance(100);
    // Accepted because it comes 250 ms after the common tap; the icon tap at 150 ms was dropped
    // and did not restart the guard.
    QTest::mouseClick(&image, Qt::LeftButton);
    EXPECT_EQ(ran, (QStringList{"common", "image"}));
}

TEST_F(ValidHitTest, aPressShowsTheWrappersEffectUntilRelease)
{
    struct EffectCase {
        ScaleTap *tap;
        bool drawsEffect;
    };
    CommonTap common({}, new QLabel("a"));
    IconTap icon({}, new QLabel("b"));
    ImageTap image({}, new QLabel("c"));
    EXPECT_EQ(IconTap::effect.scale, 0.85);
    EXPECT_EQ(IconTap::effect.opacity, 0.95);
    EXPECT_EQ(CommonTap::effect.scale, 1.0);
    EXPECT_EQ(CommonTap::effect.opacity, 1.0);
    for (const EffectCase &c : {EffectCase{&common, false}, EffectCase{&icon, true}, EffectCase{&image, true}}) {
        c.tap->resize(40, 20);
        QTest::mousePress(c.tap, Qt::LeftButton);
        EXPECT_TRUE(c.tap->isPressed());
        // The effect sits on the child, not on the wrapper. CommonTap's scale and opacity are both
        // 1.0, so it installs none.
        EXPECT_EQ(c.tap->child()->graphicsEffect() != nullptr, c.drawsEffect);
        // Released outside: no tap, and the effect goes.
        QTest::mouseRelease(c.tap, Qt::LeftButton, {}, QPoint(100, 100));
        EXPECT_FALSE(c.tap->isPressed());
        EXPECT_EQ(c.tap->child()->graphicsEffect(), nullptr);
    }
}

} // namespace
