/*
 * Watches the running test case from a second thread and prints the process's stacks when the case
 * outlasts the limit. The listener calls change the case name and the start counter under the
 * mutex and wake the watcher, which sleeps while no case runs and otherwise waits for a change or
 * the time-out.
 */
#include "support/hang_reporter.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

// The thread starts here and uses the other members at once, which works because m_watcher is
// declared last and so is initialized after them.
HangReporter::HangReporter(int afterSeconds)
    : m_afterSeconds(afterSeconds)
    , m_watcher([this] { watch(); })
{
}

HangReporter::~HangReporter()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_watcher.join();
}

void HangReporter::OnTestStart(const testing::TestInfo &test)
{
    {
        std::lock_guard lock(m_mutex);
        m_case = std::string(test.test_suite_name()) + '.' + test.name();
        // Tells two cases apart when the watcher misses the gap between them: the name is set
        // again by then, but the count has gone from 5 to 6.
        ++m_started;
    }
    m_changed.notify_all();
}

void HangReporter::OnTestEnd(const testing::TestInfo &)
{
    {
        std::lock_guard lock(m_mutex);
        m_case.clear();
    }
    m_changed.notify_all();
}

void HangReporter::watch()
{
    std::unique_lock lock(m_mutex);
    while (!m_stopping) {
        if (m_case.empty()) {
            m_changed.wait(lock);
            continue;
        }
        const unsigned started = m_started;
        const std::string name = m_case;
        const bool moved = m_changed.wait_for(lock, std::chrono::seconds(m_afterSeconds),
                                              [&] { return m_stopping || m_started != started || m_case.empty(); });
        if (moved)
            continue;
        // Unlocked while gdb runs, so that the listener calls of a case that does end are not held
        // up by the mutex.
        lock.unlock();
        report(name, m_afterSeconds);
        lock.lock();
        // Once per case: wait for the next one.
        m_changed.wait(lock, [&] { return m_stopping || m_started != started; });
    }
}

void HangReporter::report(const std::string &name, int seconds) const
{
    std::fprintf(stderr, "\n*** %s has run for %d s; the stacks of its threads follow ***\n", name.c_str(), seconds);
    std::fflush(stderr);
    const std::string command = "command -v gdb >/dev/null 2>&1 && gdb -p " + std::to_string(::getpid())
        + " -batch -nx -ex 'set pagination off' -ex 'thread apply all bt 40' 1>&2 2>/dev/null";
    if (std::system(command.c_str()) != 0)
        std::fprintf(stderr, "*** (no stacks: gdb is missing or could not attach) ***\n");
    std::fflush(stderr);
}
