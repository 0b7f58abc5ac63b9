#pragma once

#include "photoshop/ps_cmd_response_entity.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class CallbackFileWatcher;
class CancelToken;

// Waits for the plug-in's answer to one command in the export folder's callback file: read as
// soon as the file changes, and polled every 200 ms on the window's timer service, for at most
// 35 s. One per window; its commands wait side by side, each for the answer with its own tag.
class CallbackWaiter {
public:
    static constexpr int pollIntervalMs = 200;
    static constexpr int answerTimeoutMs = 35 * 1000;

    // `answerLimitMs`: how long a command waits for its answer. A test that has the simulator
    // export the largest pictures on a busy machine may wait longer; the program waits 35 s.
    explicit CallbackWaiter(int answerLimitMs = answerTimeoutMs);
    ~CallbackWaiter();
    CallbackWaiter(const CallbackWaiter &) = delete;
    CallbackWaiter &operator=(const CallbackWaiter &) = delete;

    // The answer in `callbackPath` that carries `tag`. An answer with another tag is an older one
    // and a text that is not JSON yet is still being written: both are read again later. A local
    // -2001 answer once the limit has passed; nothing when the file cannot be read, or at once
    // when `cancel` is cancelled.
    QCoro::Task<std::optional<PSCmdResponseEntity>> wait(QString callbackPath, QString tag,
                                                         std::shared_ptr<CancelToken> cancel = {});

private:
    // Made on the first wait, so a window that never asks Photoshop anything opens none.
    std::unique_ptr<CallbackFileWatcher> m_watcher;
    int m_answerLimitMs;
};
