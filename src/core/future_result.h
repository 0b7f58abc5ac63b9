#pragma once

#include <QFuture>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

namespace FutureResult {

// The future's result, moved out of it: a result awaited the usual way is copied and its original
// stays in the future, which holds a picture or a parsed answer for as long as any copy of the
// future lives.
template<typename T>
QCoro::Task<T> take(QFuture<T> future)
{
    QFuture<void> done(future);
    co_await done;
    co_return future.takeResult();
}

} // namespace FutureResult
