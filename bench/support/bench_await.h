#pragma once

#include <QCoreApplication>

#include <qcoro/qcorotask.h>

#include <optional>

// Runs the event loop until `task` has finished and gives its result: benchmarks time whole
// coroutines from plain code.
template<typename T>
T await(QCoro::Task<T> task)
{
    std::optional<T> result;
    auto waiter = [](QCoro::Task<T> t, std::optional<T> &out) -> QCoro::Task<> { out = co_await t; }(std::move(task), result);
    while (!result)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return std::move(*result);
}
