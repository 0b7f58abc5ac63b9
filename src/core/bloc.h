#pragma once

#include "core/error_guard.h"
#include "core/i_wrapper.h"
#include "core/page_state.h"

#include <QObject>

#include <qcoro/qcorotask.h>

#include <map>
#include <memory>
#include <type_traits>
#include <typeindex>

// The untyped half of a page logic object: Qt signals cannot live in a template.
class BlocBase : public QObject, public IWrapper {
    Q_OBJECT
public:
    // Tells a waiting handler whether its logic object is still there and open. A coroutine
    // handler takes it before its first wait and asks it after every wait: `this` may be gone by
    // then. Copies are cheap and stay safe to ask after the object was destroyed.
    class Lifeline {
    public:
        explicit operator bool() const { return *m_open; }

    private:
        friend class BlocBase;
        explicit Lifeline(std::shared_ptr<const bool> open)
            : m_open(std::move(open))
        {
        }
        std::shared_ptr<const bool> m_open;
    };

    ~BlocBase() override;

    bool isClosed() const { return !*m_open; }
    Lifeline lifeline() const { return Lifeline(m_open); }

    // Cancels the subscriptions and stops the logic object: no further event is handled and no
    // further state is emitted.
    virtual void close();

signals:
    void stateChanged();

protected:
    // Runs a handler on a later turn of the event loop, inside the error guard.
    void dispatchLater(std::function<void()> run);

private:
    // Shared with the lifelines; false once the object is closed or destroyed.
    std::shared_ptr<bool> m_open = std::make_shared<bool>(true);
};

// A page's logic object: one handler per event type, a current state that handlers change in
// place, and emitClone() to hand the view a new state. Handlers may be coroutines; those that wait
// can interleave with later events, as in any asynchronous page, and may find their page closed
// or destroyed when they resume (see Lifeline).
template<typename State>
class Bloc : public BlocBase {
    static_assert(std::is_base_of_v<IState, State>);

public:
    explicit Bloc(std::unique_ptr<State> initial)
        : m_state(std::move(initial))
    {
    }

    const State &state() const { return *m_state; }

    // The event is handled on a later turn of the event loop, never inside add().
    template<typename E>
    void add(E event)
    {
        auto shared = std::make_shared<const E>(std::move(event));
        dispatchLater([this, shared] {
            auto it = m_handlers.find(std::type_index(typeid(E)));
            if (it != m_handlers.end())
                it->second(shared);
        });
    }

    // Emits a copy of the current state (the "refresh" of a page).
    void emitClone()
    {
        if (isClosed())
            return;
        m_state.reset(static_cast<State *>(m_state->clone().release()));
        emit stateChanged();
    }

    void emitState(std::unique_ptr<State> next)
    {
        if (isClosed() || !next)
            return;
        m_state = std::move(next);
        emit stateChanged();
    }

protected:
    // Handlers change this copy, then call emitClone().
    State &current() { return *m_state; }

    template<typename E, typename F>
    void on(F handler)
    {
        using Result = std::invoke_result_t<F, const E &>;
        if constexpr (std::is_same_v<Result, QCoro::Task<>>) {
            m_handlers[std::type_index(typeid(E))] = [handler](std::shared_ptr<const void> event) {
                auto typed = std::static_pointer_cast<const E>(event);
                ErrorGuard::spawn("page handler", [handler, typed]() { return handler(*typed); });
            };
        } else {
            m_handlers[std::type_index(typeid(E))] = [handler](std::shared_ptr<const void> event) {
                handler(*std::static_pointer_cast<const E>(event));
            };
        }
    }

private:
    std::unique_ptr<State> m_state;
    std::map<std::type_index, std::function<void(std::shared_ptr<const void>)>> m_handlers;
};
