#pragma once

#include "http_double_server.h"

#include <QSemaphore>
#include <QString>
#include <QThread>

#include <functional>

// An HttpDoubleServer on a thread of its own, as a real peer runs in a process of its own: its
// reading, answering and picture making run beside the client's work, not on the client's loop.
class HttpDoubleThread : public QThread {
public:
    using Setup = std::function<void(HttpDoubleServer &)>;

    // Runs `setup` on the double's thread before it listens on loopback; returns once it listens.
    explicit HttpDoubleThread(Setup setup);
    ~HttpDoubleThread() override;

    QString baseUrl() const;
    // Runs `work` with the double on its thread and returns when it is done.
    void onDouble(const std::function<void(HttpDoubleServer &)> &work);

protected:
    void run() override;

private:
    Setup m_setup;
    QSemaphore m_ready;
    HttpDoubleServer *m_server = nullptr;
    QString m_baseUrl;
};
