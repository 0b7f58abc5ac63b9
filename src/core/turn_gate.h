#pragma once

#include <QHash>
#include <QString>

#include <qcoro/qcorotask.h>

#include <coroutine>
#include <deque>
#include <memory>

// Lets at most a given number of holders through at once; the others wait for a turn. For the UI
// thread's coroutines: a turn given back passes to the next waiter on the next turn of the event
// loop, never inside the code that gave it back.
//
// Each holder may name the party it takes turns for (a server, say). A turn given back goes to the
// waiting party that holds the fewest turns, and within a party to the waiter that asked first;
// takers of one party (none named) so pass in the order they asked. A party that came late thus
// catches up with one that asked for many turns first, without waiting behind all of them.
class TurnGate {
    struct State;

public:
    // A turn held; given back when it goes.
    class Turn {
    public:
        Turn() = default;
        Turn(Turn &&other) noexcept = default;
        Turn &operator=(Turn &&other) noexcept;
        Turn(const Turn &) = delete;
        Turn &operator=(const Turn &) = delete;
        ~Turn();

    private:
        friend class TurnGate;
        Turn(std::shared_ptr<State> state, QString party);
        std::shared_ptr<State> m_state;
        QString m_party;
    };

    explicit TurnGate(int turns);
    // Lets every waiter through: a waiter must look whether what it waited for still exists.
    ~TurnGate();
    TurnGate(const TurnGate &) = delete;
    TurnGate &operator=(const TurnGate &) = delete;

    QCoro::Task<Turn> take(QString party = {});

    int held() const;
    int held(const QString &party) const;
    int waiting() const;
    // Whether `party` holds more than its part while another party waits: its part is the turns
    // shared evenly among the parties that hold or wait for one.
    bool holdsPastItsPart(const QString &party) const;

private:
    struct Wait;
    std::shared_ptr<State> m_state;
};
