/*
 * Checks how ErrorGuard turns failures into report texts, from plain calls given to run and from
 * coroutines given to spawn. The fixture points the static handler at a list in the test object,
 * and the tests read the outcome there. The coroutine tests hold a task at a virtual clock or a
 * gate, look at the state while it waits, then release it and wait until its end shows.
 */
#include "core/error_guard.h"
#include "core/timer_service.h"

#include "support/test_gate.h"
#include "support/test_support.h"
#include "support/virtual_timer_service.h"

#include <gtest/gtest.h>

namespace {

class ErrorGuardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ErrorGuard::setWindowName("SubWindow");
        ErrorGuard::setHandler([this](const QString &r) { reports << r; });
    }
    void TearDown() override
    {
        // The handler captures the fixture, so it is taken out before the fixture and its list are
        // destroyed.
        ErrorGuard::resetHandler();
        ErrorGuard::setWindowName("MainWindow");
    }
    QStringList reports;
};

TEST_F(ErrorGuardTest, reportNamesTheWindowAndDropsHashesFromTheTrace)
{
    EXPECT_EQ(ErrorGuard::formatReport("bad state", "#0 main\n#1 start"),
              "PlatformError(SubWindow): \nbad state: \n0 main\n1 start");
}

TEST_F(ErrorGuardTest, everyKindOfThrownValueIsReported)
{
    ErrorGuard::run("a", [] { throw std::runtime_error("runtime"); });
    ErrorGuard::run("b", [] { throw QStringLiteral("text thrown"); });
    ErrorGuard::run("c", [] { throw 42; });
    ErrorGuard::run("d", [] {});
    // Four calls but three reports: the one that throws nothing adds none.
    ASSERT_EQ(reports.size(), 3);
    EXPECT_TRUE(reports[0].contains("runtime"));
    EXPECT_TRUE(reports[1].contains("text thrown"));
    EXPECT_TRUE(reports[2].contains("unknown error"));
}

TEST_F(ErrorGuardTest, failureAfterAnAwaitInADetachedCoroutineIsReported)
{
    VirtualTimerService clock;
    clock.install();
    bool resumed = false;
    ErrorGuard::spawn("task", [&]() -> QCoro::Task<> {
        co_await TimerService::instance().sleep(5);
        resumed = true;
        throw std::runtime_error("late failure");
    });
    // The clock is virtual, so the task stands at its sleep until advance(5) below.
    EXPECT_FALSE(resumed);
    EXPECT_TRUE(reports.isEmpty());
    clock.advance(5);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !reports.isEmpty(); }, 30000));
    EXPECT_TRUE(reports[0].contains("late failure"));
}

// A closing window waits for its detached coroutines: each counts until it ends, by returning or
// by failing.
TEST_F(ErrorGuardTest, detachedCoroutinesCountAsRunningUntilTheyEnd_failedOnesToo)
{
    const int before = ErrorGuard::running();
    TestGate gate;
    ErrorGuard::spawn("returns", [&gate]() -> QCoro::Task<> { co_await gate.pass(); });
    ErrorGuard::spawn("fails", [&gate]() -> QCoro::Task<> {
        co_await gate.pass();
        throw std::runtime_error("failed late");
    });
    ErrorGuard::spawn("ends at once", []() -> QCoro::Task<> { co_return; });
    // The two tasks held at the gate count; the third has already ended when spawn returns, so it
    // is before + 2 and not before + 3.
    EXPECT_EQ(ErrorGuard::running(), before + 2);
    gate.open();
    ASSERT_TRUE(TestSupport::waitUntil([before] { return ErrorGuard::running() == before; }));
    EXPECT_EQ(reports.size(), 1);
}

TEST_F(ErrorGuardTest, throwingHandlerDoesNotEscape)
{
    ErrorGuard::setHandler([](const QString &) { throw std::runtime_error("handler broke"); });
    EXPECT_NO_THROW(ErrorGuard::run("x", [] { throw std::runtime_error("original"); }));
}

} // namespace
