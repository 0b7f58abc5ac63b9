/*
 * Opens a listening socket, on a Unix path or a numeric TCP address, and hands each accepted
 * connection to a handler. The two listen functions do all that can fail in binding and wrap the
 * ready descriptor in an acceptor, which owns it from then on. Connections are taken either by a
 * notifier in the event loop or by a thread polling the socket next to a wake pipe; both run the
 * same accept round, and its result tells them whether to go on at once or wait.
 */
#include "core/socket_acceptor.h"

#include "core/log_x.h"
#include "core/timer_service.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QSocketNotifier>
#include <QTemporaryDir>

#include <algorithm>

#ifdef Q_OS_UNIX
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace {

constexpr int firstRetryMs = 50;
constexpr int lastRetryMs = 1000;
// Connections taken per wake-up: a burst of them must not hold the UI thread.
constexpr int acceptsPerWake = 64;

#ifdef Q_OS_UNIX

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// acceptWaiting() calls accept until it reports EAGAIN, so a blocking listening socket would hang
// it. Close-on-exec keeps programs started by this process from inheriting the descriptor.
bool makeNonBlockingAndCloseOnExec(int descriptor)
{
    const int flags = ::fcntl(descriptor, F_GETFL);
    return flags >= 0 && ::fcntl(descriptor, F_SETFL, flags | O_NONBLOCK) == 0
        && ::fcntl(descriptor, F_SETFD, FD_CLOEXEC) == 0;
}

int newSocket(int family)
{
    const int descriptor = ::socket(family, SOCK_STREAM, 0);
    if (descriptor >= 0 && !makeNonBlockingAndCloseOnExec(descriptor)) {
        ::close(descriptor);
        return -1;
    }
    return descriptor;
}

// Linux sets both flags in the accept call itself; elsewhere they are set in a second step.
int acceptOne(int listening)
{
#ifdef Q_OS_LINUX
    return ::accept4(listening, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
#else
    const int descriptor = ::accept(listening, nullptr, nullptr);
    if (descriptor >= 0 && !makeNonBlockingAndCloseOnExec(descriptor)) {
        // close() may change errno, and acceptWaiting() reads it to choose between retrying and
        // pausing.
        const int error = errno;
        ::close(descriptor);
        errno = error;
        return -1;
    }
    return descriptor;
#endif
}

// lstat() looks at the entry itself, not at what a symbolic link points to. 0 stands for no
// readable entry.
quint64 inodeOf(const QByteArray &path)
{
    struct stat info {};
    return ::lstat(path.constData(), &info) == 0 ? quint64(info.st_ino) : 0;
}

// Takes over the descriptor and closes it; -1 means there is none yet. Callers build the error
// text in the arguments, so errno is read before close() can change it.
SocketAcceptor::Listening failure(int descriptor, const QString &error, bool inUse = false)
{
    if (descriptor >= 0)
        ::close(descriptor);
    return SocketAcceptor::Listening{nullptr, error, inUse};
}

#endif

} // namespace

#ifdef Q_OS_UNIX

SocketAcceptor::SocketAcceptor(int descriptor, QString label, Handler handler, Delivery delivery)
    : m_descriptor(descriptor)
    , m_label(std::move(label))
    , m_handler(std::move(handler))
    , m_delivery(delivery)
{
    if (delivery == Delivery::eventLoop) {
        // The notifier reports as long as the socket is readable, so a round that ends with
        // connections still waiting is simply followed by another.
        m_notifier = new QSocketNotifier(qintptr(descriptor), QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, [this] {
            if (acceptWaiting() == Round::paused) {
                // The waiting connection keeps the socket readable: without the pause this would spin.
                m_notifier->setEnabled(false);
                m_retry = TimerService::instance().start(m_retryMs, false, [this] { m_notifier->setEnabled(true); });
            }
        });
        return;
    }
    // A thread blocked in poll() on the listening socket alone could not be told to stop; the
    // destructor wakes it through this pipe.
    if (::pipe(m_wake) != 0) {
        log(true, QStringLiteral("%1 cannot take connections: ").arg(m_label) + systemError(errno));
        return;
    }
    for (int end : m_wake)
        ::fcntl(end, F_SETFD, FD_CLOEXEC);
    m_thread = std::thread([this] { runOwnThread(); });
}

SocketAcceptor::Listening SocketAcceptor::listenLocal(const QString &path, const QString &label, Handler handler,
                                                      Delivery delivery)
{
    // Bound inside a folder only this user can enter, made user-only, and then moved into place:
    // no other user can connect between bind() and chmod().
    QTemporaryDir staging(path + QStringLiteral(".XXXXXX"));
    if (!staging.isValid())
        return failure(-1, QStringLiteral("cannot make a folder beside %1: %2").arg(path, staging.errorString()));
    const QByteArray staged = QFile::encodeName(staging.filePath(QStringLiteral("s")));
    const QByteArray target = QFile::encodeName(path);
    sockaddr_un address {};
    // "<=" leaves room for the closing zero byte. The staged name is 9 bytes longer than the
    // target (".XXXXXX" and "/s"), so with the 108 bytes Linux has here, a target may take 98 at
    // most.
    if (qsizetype(sizeof(address.sun_path)) <= std::max(staged.size(), target.size()))
        return failure(-1, QStringLiteral("the socket path %1 is too long").arg(path));
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, staged.constData(), size_t(staged.size()));

    const int descriptor = newSocket(AF_UNIX);
    if (descriptor < 0)
        return failure(-1, QStringLiteral("cannot make a socket: ") + systemError(errno));
    // The order matters: the mode is set before listen(), and the rename comes last, so the public
    // path only ever shows a socket that already accepts. rename() also replaces a socket file
    // left at the target. If a step fails, the staging folder is removed with what it holds when
    // it goes out of scope.
    if (::bind(descriptor, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) != 0
        || ::chmod(staged.constData(), S_IRUSR | S_IWUSR) != 0 || ::listen(descriptor, SOMAXCONN) != 0
        || ::rename(staged.constData(), target.constData()) != 0)
        return failure(descriptor, QStringLiteral("cannot listen at %1: %2").arg(path, systemError(errno)));

    std::unique_ptr<SocketAcceptor> acceptor(new SocketAcceptor(descriptor, label, std::move(handler), delivery));
    // An own thread may already be accepting by now, so its loop must not read the path or the
    // inode set here.
    acceptor->m_path = path;
    acceptor->m_pathInode = inodeOf(target);
    return Listening{std::move(acceptor), QString(), false};
}

SocketAcceptor::Listening SocketAcceptor::listenTcp(const QString &address, int port, const QString &label,
                                                    Handler handler, Delivery delivery)
{
    const QString where = address + QLatin1Char(':') + QString::number(port);
    sockaddr_storage storage {};
    socklen_t length = 0;
    const QByteArray host = address.toLatin1();
    // The address is tried as IPv4, then as IPv6: "::1" fails the first and passes the second,
    // while a host name such as "localhost" fails both, as nothing is resolved here.
    if (auto *v4 = reinterpret_cast<sockaddr_in *>(&storage); ::inet_pton(AF_INET, host.constData(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(quint16(port));
        length = sizeof(sockaddr_in);
    } else if (auto *v6 = reinterpret_cast<sockaddr_in6 *>(&storage);
               ::inet_pton(AF_INET6, host.constData(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(quint16(port));
        length = sizeof(sockaddr_in6);
    } else {
        return failure(-1, QStringLiteral("%1 is not a numeric address").arg(address));
    }
    if (port < 0 || port > 65535)
        return failure(-1, QStringLiteral("%1 is not a port").arg(port));

    const int descriptor = newSocket(storage.ss_family);
    if (descriptor < 0)
        return failure(-1, QStringLiteral("cannot make a socket: ") + systemError(errno));
    // Lets a restarted window bind while the last run's connections linger in TIME_WAIT; it never
    // lets two processes listen on one port.
    const int on = 1;
    ::setsockopt(descriptor, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    if (::bind(descriptor, reinterpret_cast<const sockaddr *>(&storage), length) != 0) {
        // Kept at once, since building the message may change errno and the in-use flag is taken
        // from the same value.
        const int error = errno;
        return failure(descriptor, QStringLiteral("cannot listen on %1: %2").arg(where, systemError(error)),
                       error == EADDRINUSE);
    }
    if (::listen(descriptor, SOMAXCONN) != 0)
        return failure(descriptor, QStringLiteral("cannot listen on %1: %2").arg(where, systemError(errno)));
    // With port 0 the system picks a free port, so the real one is read back from the socket. It
    // comes in network byte order and is turned round by ntohs() below.
    sockaddr_storage bound {};
    socklen_t boundLength = sizeof(bound);
    ::getsockname(descriptor, reinterpret_cast<sockaddr *>(&bound), &boundLength);
    const quint16 boundPort = bound.ss_family == AF_INET6 ? reinterpret_cast<const sockaddr_in6 &>(bound).sin6_port
                                                          : reinterpret_cast<const sockaddr_in &>(bound).sin_port;

    std::unique_ptr<SocketAcceptor> acceptor(new SocketAcceptor(descriptor, label, std::move(handler), delivery));
    acceptor->m_port = ntohs(boundPort);
    return Listening{std::move(acceptor), QString(), false};
}

SocketAcceptor::~SocketAcceptor()
{
    // The thread is joined before any descriptor is closed, as it could otherwise poll a number
    // already reused. A handler running on that thread must therefore not destroy the acceptor:
    // the thread would be joining itself.
    if (m_thread.joinable()) {
        const char stop = 0;
        [[maybe_unused]] const ssize_t written = ::write(m_wake[1], &stop, 1);
        m_thread.join();
    }
    for (int end : m_wake) {
        if (end >= 0)
            ::close(end);
    }
    // The notifier goes before the descriptor it watches is closed.
    delete m_notifier;
    ::close(m_descriptor);
    // Only the file this socket was bound to: never a socket a later run put at the same path.
    const QByteArray path = QFile::encodeName(m_path);
    if (!m_path.isEmpty() && inodeOf(path) == m_pathInode)
        ::unlink(path.constData());
}

// Takes up to acceptsPerWake connections. "drained" means none is left waiting, "more" that the
// limit was reached first, and "paused" that accept failed in a way that needs a delay of
// m_retryMs.
SocketAcceptor::Round SocketAcceptor::acceptWaiting()
{
    QPointer<SocketAcceptor> self(this);
    for (int taken = 0; taken < acceptsPerWake; ++taken) {
        const int descriptor = acceptOne(m_descriptor);
        if (descriptor < 0) {
            const int error = errno;
            // These errors concern a single connection or an interrupted call, so the next try
            // follows without a pause. Each still counts towards the limit, which keeps the loop
            // finite.
            if (error == EINTR || error == ECONNABORTED || error == EPROTO)
                continue;
            if (error == EAGAIN || error == EWOULDBLOCK)
                return Round::drained;
            pause(error);
            return Round::paused;
        }
        if (m_failures > 0) {
            log(false, QStringLiteral("%1 accepts connections again, after %2 failed tries").arg(m_label).arg(m_failures));
            m_failures = 0;
            m_retryMs = 0;
        }
        // The descriptor belongs to the handler from here on; nothing in this class closes it.
        // After the call no member may be touched until the check below: "drained" makes the
        // notifier's callback return without using the acceptor.
        m_handler(descriptor);
        // The handler of an event-loop acceptor may end its owner, and the acceptor with it.
        if (m_delivery == Delivery::eventLoop && !self)
            return Round::drained;
    }
    return Round::more;
}

void SocketAcceptor::pause(int error)
{
    // Only the first failure in a row is logged, so a lasting shortage does not fill the log. The
    // delay doubles up to its limit: 50, 100, 200, 400, 800, then 1000 ms, until a connection is
    // accepted.
    if (++m_failures == 1) {
        log(true, QStringLiteral("%1 cannot accept a connection (%2): it keeps listening and tries again")
                      .arg(m_label, systemError(error)));
    }
    m_retryMs = m_retryMs == 0 ? firstRetryMs : std::min(m_retryMs * 2, lastRetryMs);
}

void SocketAcceptor::log(bool warning, const QString &message) const
{
    // The message is captured by value because a queued call runs after this function has
    // returned, perhaps after the acceptor is gone.
    auto write = [warning, message] {
        if (warning)
            LogX::w(message);
        else
            LogX::i(message);
    };
    // The log belongs to the UI thread.
    if (m_delivery == Delivery::eventLoop)
        write();
    else if (QCoreApplication *application = QCoreApplication::instance())
        QMetaObject::invokeMethod(application, write, Qt::QueuedConnection);
}

void SocketAcceptor::runOwnThread()
{
    bool paused = false;
    for (;;) {
        // While paused the listening socket stays readable: only the wake pipe and the delay count.
        pollfd watched[2] = {{m_wake[0], POLLIN, 0}, {m_descriptor, POLLIN, 0}};
        // Paused, poll() sees only the first entry and returns after m_retryMs at the latest;
        // otherwise it waits without limit. An interrupted call leaves revents at zero, so the
        // loop just goes round, or tries accepting a little early when paused.
        const int ready = ::poll(watched, paused ? 1 : 2, paused ? m_retryMs : -1);
        if (ready < 0 && errno != EINTR)
            return;
        // Any event on the pipe means stop, so the byte is never read.
        if (watched[0].revents != 0)
            return;
        if (paused || watched[1].revents != 0)
            paused = acceptWaiting() == Round::paused;
    }
}

#else

// Without Unix sockets both listen functions only report an error, so no acceptor is ever made
// here.
SocketAcceptor::Listening SocketAcceptor::listenLocal(const QString &path, const QString &, Handler, Delivery)
{
    return Listening{nullptr, QStringLiteral("no Unix socket at %1 on this system").arg(path), false};
}

SocketAcceptor::Listening SocketAcceptor::listenTcp(const QString &address, int port, const QString &, Handler, Delivery)
{
    return Listening{nullptr, QStringLiteral("no listening socket on %1:%2 on this system").arg(address).arg(port), false};
}

SocketAcceptor::~SocketAcceptor() = default;

#endif
