#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <thread>

class QSocketNotifier;
class TimerHandle;

// A listening socket whose waiting connections are taken one by one and handed to their owner as
// descriptors (non-blocking, closed on exec; the owner closes them).
//
// accept() can fail while connections wait, most often because the process has no descriptor
// left (EMFILE, ENFILE): QLocalServer closes its socket for good on the first such failure, and
// gRPC 1.51's own listener drops its port. The acceptor keeps listening: it pauses, tries again
// after a growing delay (the connections wait in the kernel's queue meanwhile), and logs the
// outage once and its end.
class SocketAcceptor : public QObject {
public:
    using Handler = std::function<void(int descriptor)>;

    // Where connections are taken and the handler runs: on the event loop of the thread that made
    // the acceptor, or on a thread of the acceptor's own, which takes connections while that
    // event loop is busy (a client that times its connection out does not fail meanwhile).
    enum class Delivery { eventLoop, ownThread };

    // A socket that listens, or why there is none.
    struct Listening {
        std::unique_ptr<SocketAcceptor> acceptor;
        QString error;
        // The address is taken (by another process, mostly another Pixvane).
        bool addressInUse = false;
    };

    // A Unix socket at `path` that only this user can connect to; a file left at `path` is
    // replaced. `label` names the socket in the log.
    static Listening listenLocal(const QString &path, const QString &label, Handler handler,
                                 Delivery delivery = Delivery::eventLoop);
    // TCP on a numeric address; port 0 takes a free port. The port is never shared with another
    // process (no SO_REUSEPORT).
    static Listening listenTcp(const QString &address, int port, const QString &label, Handler handler,
                               Delivery delivery = Delivery::eventLoop);

    // Closes the socket (after the own thread has ended); a local socket's file is removed with it.
    ~SocketAcceptor() override;
    SocketAcceptor(const SocketAcceptor &) = delete;
    SocketAcceptor &operator=(const SocketAcceptor &) = delete;

    // The TCP port, or 0 for a local socket.
    int port() const { return m_port; }
    // The local socket's file, or empty for TCP.
    const QString &path() const { return m_path; }

private:
    // What one round of accept() calls ended with.
    enum class Round { drained, more, paused };

    SocketAcceptor(int descriptor, QString label, Handler handler, Delivery delivery);
    Round acceptWaiting();
    void pause(int error);
    void log(bool warning, const QString &message) const;
    void runOwnThread();

    int m_descriptor;
    QString m_label;
    Handler m_handler;
    Delivery m_delivery;
    int m_port = 0;
    QString m_path;
    quint64 m_pathInode = 0;
    // Event-loop delivery.
    QSocketNotifier *m_notifier = nullptr;
    std::unique_ptr<TimerHandle> m_retry;
    // Own-thread delivery: the thread, and the pipe that wakes it to end.
    std::thread m_thread;
    int m_wake[2] = {-1, -1};
    // Touched only where connections are taken.
    int m_retryMs = 0;
    int m_failures = 0;
};
