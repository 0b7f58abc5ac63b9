// Large outside JSON is read on a worker, so the window's loop turns meanwhile; small texts at once.
#include "core/json_task.h"

#include "core/cancel_flag.h"
#include "support/test_support.h"

#include <QScopeGuard>
#include <QSemaphore>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// A reading of megabytes under the sanitizers on a busy machine takes seconds; the verdict never
// depends on how many.
constexpr int patientMs = 300000;

QByteArray arrayOfNumbers(qsizetype size)
{
    return "[" + QByteArray("7,").repeated(int(size / 2)) + "7]";
}

// A text the reader walks byte by byte without building anything: its time, not its memory.
QByteArray longText(qsizetype size)
{
    QByteArray text(size, ' ');
    text[0] = '[';
    text[size - 2] = '1';
    text[size - 1] = ']';
    return text;
}

} // namespace

TEST(JsonTask, aLargeTextIsReadOffTheCallingThread_aSmallOneAtOnce)
{
    // Every thread of the readers' pool held, so a reading sent there cannot be over before the
    // caller looks, however the machine schedules the worker: ready at once means read inline.
    QSemaphore release;
    std::vector<QCoro::Task<>> holders;
    for (int i = 0; i < QThread::idealThreadCount(); ++i)
        holders.push_back(JsonTask::run({}, [&release](const JsonReader::Limits &) { release.acquire(); }));
    const auto letGo = qScopeGuard([&] {
        release.release(int(holders.size()));
        for (QCoro::Task<> &holder : holders)
            TestSupport::runTask(std::move(holder), patientMs);
    });

    struct Case {
        const char *what;
        QByteArray text;
        bool atOnce;
    };
    const Case cases[] = {
        {"a small text", arrayOfNumbers(JsonTask::inlineBytes / 2), true},
        {"a large text", arrayOfNumbers(2 << 20), false},
    };
    std::vector<QCoro::Task<JsonReader::Reading>> readings;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        readings.push_back(JsonTask::read(c.text, {}));
        // The task runs until it first waits: one read at once is over before the caller goes on.
        EXPECT_EQ(readings.back().isReady(), c.atOnce);
    }
    release.release(int(holders.size()));
    for (std::size_t i = 0; i < readings.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        const JsonReader::Reading read = TestSupport::runTask(std::move(readings[i]), patientMs);
        ASSERT_FALSE(read.value.is_discarded()) << read.error.toStdString();
        EXPECT_EQ(read.value.size(), std::size_t(cases[i].text.size() / 2));
    }
}

TEST(JsonTask, aLargeTextPastItsLimitIsRefusedOnTheWorker)
{
    const QByteArray text = arrayOfNumbers(2 << 20);
    const JsonReader::Reading read = TestSupport::runTask(JsonTask::read(text, {JsonReader::maxDepth, 8 << 20}), patientMs);
    EXPECT_TRUE(read.value.is_discarded());
    EXPECT_TRUE(read.tooLarge);
    EXPECT_EQ(read.error, QStringLiteral("its values would take more than 8 MB"));
}

// A reading cancelled, by its caller's flag or by the window's close (stopAll), ends as a refusal
// that gives the reason, whether it was running or still waiting for a thread; one that starts
// afterwards runs as usual.
TEST(JsonTask, aCancelledReadingEndsAsARefusalWithItsReason_whileOneStartedLaterRuns)
{
    const QByteArray text = longText(64 << 20);
    const auto callers = std::make_shared<CancelFlag>();
    JsonReader::Limits ownLimits;
    ownLimits.cancel = callers;
    auto own = JsonTask::read(text, ownLimits);
    callers->cancel(QStringLiteral("user cancel"));
    const JsonReader::Reading ownRead = TestSupport::runTask(std::move(own), patientMs);
    EXPECT_TRUE(ownRead.value.is_discarded());
    EXPECT_TRUE(ownRead.cancelled);
    EXPECT_FALSE(ownRead.tooLarge);
    EXPECT_EQ(ownRead.error.toStdString(), "user cancel");

    // More readings than the pool has threads: some wait for one when stopAll comes.
    std::vector<QCoro::Task<JsonReader::Reading>> others;
    for (int i = 0; i < 2 * QThread::idealThreadCount(); ++i)
        others.push_back(JsonTask::read(text, {}));
    JsonTask::stopAll(QStringLiteral("the window closed"));
    for (auto &other : others) {
        const JsonReader::Reading read = TestSupport::runTask(std::move(other), patientMs);
        EXPECT_TRUE(read.cancelled);
        EXPECT_EQ(read.error.toStdString(), "the window closed");
    }

    const JsonReader::Reading later = TestSupport::runTask(JsonTask::read(text, {}), patientMs);
    ASSERT_FALSE(later.value.is_discarded()) << later.error.toStdString();
    EXPECT_EQ(later.value.dump(), "[1]");
    // A small reading whose caller has already cancelled is refused at once too.
    const JsonReader::Reading small = TestSupport::runTask(JsonTask::read("[1,2]", ownLimits));
    EXPECT_TRUE(small.cancelled);
    EXPECT_EQ(small.error.toStdString(), "user cancel");
}

// A process that quits while long readings run (and more wait for a thread) ends at once: the
// quit cancels them, and the pool's end waits only for readings that end within a millisecond.
// Uncancelled, they would hold the process for a minute and more.
TEST(JsonTask, aProcessQuittingDuringLongReadingsEndsAtOnce)
{
    EXPECT_EQ(TestSupport::helperEndsAfterCue(QStringLiteral("core_test_helper"), {QStringLiteral("json-quit")}, "reading", 20000)
                  .toStdString(),
              "");
}
