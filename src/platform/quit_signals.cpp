/*
 * Carries a signal from the handler to the event loop through a pipe: the handler writes one byte,
 * the notifier wakes readPipe, and that emits received for each byte.
 */
#include "platform/quit_signals.h"

#include <QSocketNotifier>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#endif

#ifdef Q_OS_UNIX

namespace {

constexpr int watched[] = {SIGTERM, SIGINT, SIGHUP};

// Read end, write end. Global: the handler can reach nothing else.
int quitPipe[2] = {-1, -1};

void onQuitSignal(int signalNumber)
{
    // The interrupted code may be about to read errno, which write can change.
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signalNumber);
    [[maybe_unused]] const ssize_t written = ::write(quitPipe[1], &number, 1);
    errno = saved;
}

bool openPipe()
{
    if (::pipe(quitPipe) != 0)
        return false;
    for (int end : quitPipe) {
        ::fcntl(end, F_SETFD, FD_CLOEXEC);
        ::fcntl(end, F_SETFL, ::fcntl(end, F_GETFL) | O_NONBLOCK);
    }
    return true;
}

} // namespace

QuitSignals::QuitSignals(QObject *parent)
    : QObject(parent)
{
    // A second instance, or one without a pipe, keeps m_notifier null and so leaves the pipe and
    // handlers alone at destruction.
    if (quitPipe[0] >= 0 || !openPipe())
        return;
    m_notifier = new QSocketNotifier(quitPipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &QuitSignals::readPipe);
    struct sigaction action {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (int signalNumber : watched)
        ::sigaction(signalNumber, &action, nullptr);
}

QuitSignals::~QuitSignals()
{
    if (!m_notifier)
        return;
    // The default actions come back before the pipe closes; otherwise a late signal would write to
    // a closed or reused descriptor.
    for (int signalNumber : watched)
        ::signal(signalNumber, SIG_DFL);
    delete m_notifier;
    for (int &end : quitPipe) {
        ::close(end);
        end = -1;
    }
}

void QuitSignals::readPipe()
{
    // Reads until the non-blocking pipe is empty, when read returns -1.
    unsigned char numbers[16];
    ssize_t got;
    while ((got = ::read(quitPipe[0], numbers, sizeof numbers)) > 0) {
        for (ssize_t i = 0; i < got; ++i)
            emit received(numbers[i]);
    }
}

#else

QuitSignals::QuitSignals(QObject *parent)
    : QObject(parent)
{
}

QuitSignals::~QuitSignals() = default;

void QuitSignals::readPipe() {}

#endif

#include "moc_quit_signals.cpp"
