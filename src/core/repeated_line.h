#pragma once

#include <chrono>
#include <optional>

// A log line that something outside can make the program write without end (a client connecting
// again and again): the first is written at once, then at most one every `interval`, each with how
// many times it happened since the last written. Not thread-safe: one per thread that counts.
class RepeatedLine {
public:
    explicit RepeatedLine(std::chrono::steady_clock::duration interval);

    // Counts one more; the count to write now, or nothing while the line is held back.
    std::optional<int> happened();

private:
    const std::chrono::steady_clock::duration m_interval;
    int m_unwritten = 0;
    std::optional<std::chrono::steady_clock::time_point> m_lastWritten;
};
