#pragma once

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

// Prints every thread's stack (through gdb, when the machine has it) once a single test case has
// run far longer than any case needs, so a case that hangs leaves more behind than ctest's time-out
// line. It only reports: the case goes on, and its verdict is the test's own.
class HangReporter : public testing::EmptyTestEventListener {
public:
    explicit HangReporter(int afterSeconds);
    ~HangReporter() override;

    void OnTestStart(const testing::TestInfo &test) override;
    void OnTestEnd(const testing::TestInfo &test) override;

private:
    void watch();
    void report(const std::string &name, int seconds) const;

    const int m_afterSeconds;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::string m_case;
    unsigned m_started = 0;
    bool m_stopping = false;
    std::thread m_watcher;
};
