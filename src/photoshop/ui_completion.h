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
// program logic never runs on a gRPC thread.
template<typename T>
class UiCompletion {
public:
    UiCompletion()
        : m_state(std::make_shared<State>())
    {
    }

    // Callable from any thread, once.
    void complete(T value) const
    {
        // The application object lives on the UI thread for the whole run.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [state = m_state, value = std::move(value)]() mutable {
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
