#include "core/turn_gate.h"

#include <QCoreApplication>
#include <QMetaObject>

struct TurnGate::State {
    int turns = 0;
    int held = 0;
    std::deque<std::coroutine_handle<>> waiting;

    // Resumes a waiter from the event loop: the code giving a turn back may be deep inside another
    // coroutine's end.
    static void resumeLater(std::coroutine_handle<> waiter)
    {
        QMetaObject::invokeMethod(QCoreApplication::instance(), [waiter] { waiter.resume(); }, Qt::QueuedConnection);
    }

    void giveBack()
    {
        if (waiting.empty()) {
            --held;
            return;
        }
        // The turn passes to the first waiter as it is.
        const std::coroutine_handle<> next = waiting.front();
        waiting.pop_front();
        resumeLater(next);
    }
};

struct TurnGate::Wait {
    std::shared_ptr<State> state;

    bool await_ready() const
    {
        if (state->held >= state->turns)
            return false;
        ++state->held;
        return true;
    }
    void await_suspend(std::coroutine_handle<> waiter) const { state->waiting.push_back(waiter); }
    void await_resume() const {}
};

TurnGate::Turn::Turn(std::shared_ptr<State> state)
    : m_state(std::move(state))
{
}

TurnGate::Turn &TurnGate::Turn::operator=(Turn &&other) noexcept
{
    if (this != &other) {
        if (m_state)
            m_state->giveBack();
        m_state = std::move(other.m_state);
    }
    return *this;
}

TurnGate::Turn::~Turn()
{
    if (m_state)
        m_state->giveBack();
}

TurnGate::TurnGate(int turns)
    : m_state(std::make_shared<State>())
{
    m_state->turns = std::max(turns, 1);
}

TurnGate::~TurnGate()
{
    // Each waiter holds a turn of its own from here: the count no longer matters.
    for (const std::coroutine_handle<> waiter : m_state->waiting) {
        ++m_state->held;
        State::resumeLater(waiter);
    }
    m_state->waiting.clear();
}

QCoro::Task<TurnGate::Turn> TurnGate::take()
{
    // A copy: the gate may be gone when the wait ends. The awaiter is named: GCC 12 miscompiles a
    // temporary that owns something in a co_await expression.
    std::shared_ptr<State> state = m_state;
    Wait wait{state};
    co_await wait;
    co_return Turn(std::move(state));
}

int TurnGate::held() const
{
    return m_state->held;
}

int TurnGate::waiting() const
{
    return int(m_state->waiting.size());
}
