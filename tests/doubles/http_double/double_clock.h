#pragma once

#include <QElapsedTimer>
#include <QtGlobal>

// The time of the doubles whose tasks wait in queues and run for a while. Tests never wait for
// it: it moves when told (advance), or by a fixed step after every poll a double answers, which
// stands for the seconds a client lets pass between two polls. The demo follows real time.
class DoubleClock {
public:
    static constexpr qint64 defaultStepPerPollMs = 5000;

    qint64 nowMs() const;
    void advance(qint64 ms) { m_offsetMs += ms; }

    // 0: polls leave the clock alone.
    void setStepPerPollMs(qint64 ms) { m_stepPerPollMs = ms; }
    qint64 stepPerPollMs() const { return m_stepPerPollMs; }
    // Called by a double once it has answered a poll.
    void polled() { m_offsetMs += m_stepPerPollMs; }

    // From now on the clock also runs with real time, and polls no longer step it.
    void followRealTime();

private:
    qint64 m_offsetMs = 0;
    qint64 m_stepPerPollMs = defaultStepPerPollMs;
    QElapsedTimer m_real;
};
