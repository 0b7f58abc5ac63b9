#include "core/turn_gate.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <limits>
#include <utility>

struct TurnGate::State {
    int turns = 0;
    int held = 0;
    // Turns held by party; a party that holds none has no entry.
    QHash<QString, int> heldBy;
    struct Waiter {
        quint64 asked;
        std::coroutine_handle<> handle;
    };
    // Each party's waiters in the order they asked; a party without waiters has no entry.
    QHash<QString, std::deque<Waiter>> waitingBy;
    int waitingCount = 0;
    quint64 asks = 0;

    // Resumes a waiter from the event loop: the code giving a turn back may be deep inside another
    // coroutine's end.
    static void resumeLater(std::coroutine_handle<> waiter)
    {
        QMetaObject::invokeMethod(QCoreApplication::instance(), [waiter] { waiter.resume(); }, Qt::QueuedConnection);
    }

    int heldOf(const QString &party) const { return heldBy.value(party); }

    void hold(const QString &party) { ++heldBy[party]; }

    void wait(const QString &party, std::coroutine_handle<> handle)
    {
        waitingBy[party].push_back({asks++, handle});
        ++waitingCount;
    }

    // The waiting party first by `order`: the turns it holds (all alike, to take them as asked)
    // and then its first waiter's ask.
    template<typename Order>
    QString firstWaiting(Order order) const
    {
        QString next;
        std::pair<int, quint64> best{std::numeric_limits<int>::max(), std::numeric_limits<quint64>::max()};
        for (auto it = waitingBy.cbegin(); it != waitingBy.cend(); ++it) {
            const std::pair<int, quint64> key{order(it.key()), it.value().front().asked};
            if (key < best) {
                next = it.key();
                best = key;
            }
        }
        return next;
    }
    // The party holding the fewest turns, the one that asked first among those.
    QString nextParty() const
    {
        return firstWaiting([this](const QString &party) { return heldOf(party); });
    }
    QString firstAsked() const
    {
        return firstWaiting([](const QString &) { return 0; });
    }

    std::coroutine_handle<> popWaiter(const QString &party)
    {
        const auto queue = waitingBy.find(party);
        const std::coroutine_handle<> handle = queue->front().handle;
        queue->pop_front();
        if (queue->empty())
            waitingBy.erase(queue);
        --waitingCount;
        return handle;
    }

    void giveBack(const QString &party)
    {
        if (const auto holds = heldBy.find(party); holds != heldBy.end() && --*holds <= 0)
            heldBy.erase(holds);
        if (waitingCount == 0) {
            --held;
            return;
        }
        // The turn passes to the next waiter as it is: counted as its party's from here, so that
        // another turn given back before it resumes goes by the counts as they will be.
        const QString next = nextParty();
        hold(next);
        resumeLater(popWaiter(next));
    }
};

struct TurnGate::Wait {
    std::shared_ptr<State> state;
    QString party;

    bool await_ready() const
    {
        if (state->held >= state->turns)
            return false;
        ++state->held;
        state->hold(party);
        return true;
    }
    void await_suspend(std::coroutine_handle<> waiter) const { state->wait(party, waiter); }
    void await_resume() const {}
};

TurnGate::Turn::Turn(std::shared_ptr<State> state, QString party)
    : m_state(std::move(state))
    , m_party(std::move(party))
{
}

TurnGate::Turn &TurnGate::Turn::operator=(Turn &&other) noexcept
{
    if (this != &other) {
        if (m_state)
            m_state->giveBack(m_party);
        m_state = std::move(other.m_state);
        m_party = std::move(other.m_party);
    }
    return *this;
}

TurnGate::Turn::~Turn()
{
    if (m_state)
        m_state->giveBack(m_party);
}

TurnGate::TurnGate(int turns)
    : m_state(std::make_shared<State>())
{
    m_state->turns = std::max(turns, 1);
}

TurnGate::~TurnGate()
{
    // Each waiter holds a turn of its own from here, in the order they asked: the count no longer
    // matters.
    while (m_state->waitingCount > 0) {
        const QString party = m_state->firstAsked();
        ++m_state->held;
        m_state->hold(party);
        State::resumeLater(m_state->popWaiter(party));
    }
}

QCoro::Task<TurnGate::Turn> TurnGate::take(QString party)
{
    // Copies: the gate may be gone when the wait ends. The awaiter is named: GCC 12 miscompiles a
    // temporary that owns something in a co_await expression.
    std::shared_ptr<State> state = m_state;
    Wait wait{state, party};
    co_await wait;
    co_return Turn(std::move(state), std::move(party));
}

int TurnGate::held() const
{
    return m_state->held;
}

int TurnGate::held(const QString &party) const
{
    return m_state->heldOf(party);
}

int TurnGate::waiting() const
{
    return m_state->waitingCount;
}

bool TurnGate::holdsPastItsPart(const QString &party) const
{
    const State &state = *m_state;
    const bool othersWait = state.waitingBy.size() > 1
        || (state.waitingBy.size() == 1 && !state.waitingBy.contains(party));
    if (!othersWait)
        return false;
    qsizetype parties = state.heldBy.size();
    for (auto it = state.waitingBy.cbegin(); it != state.waitingBy.cend(); ++it) {
        if (!state.heldBy.contains(it.key()))
            ++parties;
    }
    return qint64(state.heldOf(party)) * parties > state.turns;
}
