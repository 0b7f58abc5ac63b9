// Large outside JSON is read on a worker, so the window's loop turns meanwhile; small texts at once.
#include "core/json_task.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

namespace {

// A reading of megabytes under the sanitizers on a busy machine takes seconds; the verdict never
// depends on how many.
constexpr int patientMs = 300000;

QByteArray arrayOfNumbers(qsizetype size)
{
    return "[" + QByteArray("7,").repeated(int(size / 2)) + "7]";
}

} // namespace

TEST(JsonTask, aLargeTextIsReadOffTheCallingThread_aSmallOneAtOnce)
{
    struct Case {
        const char *what;
        QByteArray text;
        bool atOnce;
    };
    const Case cases[] = {
        {"a small text", arrayOfNumbers(JsonTask::inlineBytes / 2), true},
        {"a large text", arrayOfNumbers(2 << 20), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto reading = JsonTask::read(c.text, {});
        // The task runs until it first waits: one read at once is over before the caller goes on.
        EXPECT_EQ(reading.isReady(), c.atOnce);
        const JsonReader::Reading read = TestSupport::runTask(std::move(reading), patientMs);
        ASSERT_FALSE(read.value.is_discarded()) << read.error.toStdString();
        EXPECT_EQ(read.value.size(), std::size_t(c.text.size() / 2));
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
