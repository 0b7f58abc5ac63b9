#pragma once

#include <qcoro/qcorotask.h>

#include <coroutine>
#include <deque>
#include <memory>

// Lets at most a given number of holders through at once; the others wait for a turn in the order
// they asked. For the UI thread's coroutines: a turn given back passes to the next waiter on the
// next turn of the event loop, never inside the code that gave it back.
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
        explicit Turn(std::shared_ptr<State> state);
        std::shared_ptr<State> m_state;
    };

    explicit TurnGate(int turns);
    // Lets every waiter through: a waiter must look whether what it waited for still exists.
    ~TurnGate();
    TurnGate(const TurnGate &) = delete;
    TurnGate &operator=(const TurnGate &) = delete;

    QCoro::Task<Turn> take();

    int held() const;
    int waiting() const;

private:
    struct Wait;
    std::shared_ptr<State> m_state;
};
