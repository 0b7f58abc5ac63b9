/*
 * Adds real elapsed time, once started, to the manually moved offset.
 */
#include "double_clock.h"

qint64 DoubleClock::nowMs() const
{
    return m_offsetMs + (m_real.isValid() ? m_real.elapsed() : 0);
}

void DoubleClock::followRealTime()
{
    m_stepPerPollMs = 0;
    m_real.start();
}
