/*
 * Counts each call and releases the total, the current call included, once the interval has passed
 * on a clock that never steps back.
 */
#include "core/repeated_line.h"

RepeatedLine::RepeatedLine(std::chrono::steady_clock::duration interval)
    : m_interval(interval)
{
}

std::optional<int> RepeatedLine::happened()
{
    ++m_unwritten;
    const auto now = std::chrono::steady_clock::now();
    if (m_lastWritten && now - *m_lastWritten < m_interval)
        return std::nullopt;
    m_lastWritten = now;
    const int count = m_unwritten;
    m_unwritten = 0;
    return count;
}
