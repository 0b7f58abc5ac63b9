#pragma once

#include <QCoreApplication>
#include <QMetaObject>

#include <coroutine>
#include <memory>
#include <optional>
#include <utility>

// The bridge from a gRPC completion thread back to the UI thread. A coroutine on the UI thread
// co_awaits the completion; a gRPC callback (any thread) calls complete(). The value is handed
// over through the UI thread's event queue, so the coroutine always resumes on the UI thread and
// program logic never runs on a gRPC thread. What the callback still holds of gRPC goes over too.
template<typename T>
class UiCompletion {
public:
    UiCompletion()
        : m_state(std::make_shared<State>())
    {
    }

    // Callable from any thread, once. `held`: the call's own state (its context holds a reference
    // to the channel), let go on the UI thread after the waiter has run. Freed on a gRPC thread, it
    // could be the channel's last reference, and a channel must not end on one of gRPC's threads
    // (see grpc_callback_hold.h).
    void complete(T value, std::shared_ptr<void> held = {}) const
    {
        // The application object lives on the UI thread for the whole run.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [state = m_state, value = std::move(value), held = std::move(held)]() mutable {
                state->value = std::move(value);
                if (auto waiter = std::exchange(state->waiter, {}))
                    waiter.resume();
            },
            Qt::QueuedConnection);
    }

    bool await_ready() const noexcept { return m_state->value.has_value(); }
    void await_suspend(std::coroutine_handle<> waiter) noexcept { m_state->waiter = waiter; }
    T await_resume() { return std::move(*m_state->value); }

private:
    // Touched only on the UI thread.
    struct State {
        std::optional<T> value;
        std::coroutine_handle<> waiter;
    };
    std::shared_ptr<State> m_state;
};
