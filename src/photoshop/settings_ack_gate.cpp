#include "photoshop/settings_ack_gate.h"

#include "core/log_x.h"
#include "photoshop/http2_opening.h"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <cstddef>

#include <fcntl.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <linux/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Refusals are logged at most this often: a flood of connections must not become a flood of lines.
constexpr std::chrono::seconds logInterval(10);
// How often the connections whose reads are held are looked at: gRPC writes its settings within
// microseconds of taking a connection, so this is about all the hold costs a client.
constexpr int heldLookMs = 1;
// A connection gRPC has not written to this long after taking it is let go as it is.
constexpr std::chrono::seconds heldAtMost(5);
// The low-water mark while a connection waits: past what its opening may hold, and no more, since
// the kernel grows the connection's buffer, and the room it grants the client, to fit the mark.
constexpr int holdingMark = int(4 * SettingsAckGate::maxOpeningBytes);

void wakeUp(int descriptor)
{
    const char byte = 1;
    // A full pipe already holds a wake-up.
    [[maybe_unused]] const ssize_t written = ::write(descriptor, &byte, 1);
}

// The socket reads as ready only once `bytes` wait (or it ends). The kernel caps the value at half
// the largest receive buffer it allows; the value it took is answered.
int setReadLowWater(int descriptor, int bytes)
{
    ::setsockopt(descriptor, SOL_SOCKET, SO_RCVLOWAT, &bytes, sizeof(bytes));
    int taken = 0;
    socklen_t length = sizeof(taken);
    return ::getsockopt(descriptor, SOL_SOCKET, SO_RCVLOWAT, &taken, &length) == 0 ? taken : 0;
}

// Bytes written to the connection so far, sent or still queued; -1 when the kernel does not say.
// Read as two figures one after the other: it may come out low, never high.
long long bytesWritten(int descriptor)
{
    tcp_info info {};
    socklen_t length = sizeof(info);
    int queued = 0;
    if (::getsockopt(descriptor, IPPROTO_TCP, TCP_INFO, &info, &length) != 0
        || length < offsetof(tcp_info, tcpi_bytes_acked) + sizeof(info.tcpi_bytes_acked)
        || ::ioctl(descriptor, SIOCOUTQ, &queued) != 0)
        return -1;
    return static_cast<long long>(info.tcpi_bytes_acked) + queued;
}

// Whether the connection's waiting bytes still begin with the client's preface: nobody has read
// from it yet.
bool unread(int descriptor)
{
    char front[Http2Opening::preface.size()];
    const ssize_t got = ::recv(descriptor, front, sizeof(front), MSG_PEEK | MSG_DONTWAIT);
    return got == ssize_t(sizeof(front)) && std::string_view(front, sizeof(front)) == Http2Opening::preface;
}

bool readsAsReady(int descriptor)
{
    pollfd ready{descriptor, POLLIN, 0};
    return ::poll(&ready, 1, 0) > 0 && (ready.revents & POLLIN) != 0;
}

} // namespace

SettingsAckGate::SettingsAckGate(int maxStreams, int waitMs, QString label, HandOver handOver)
    : m_maxStreams(maxStreams)
    , m_wait(std::max(waitMs, 0))
    , m_label(std::move(label))
    , m_handOver(std::move(handOver))
    , m_settings(Http2Opening::settingsFrame(maxStreams))
    , m_peek(maxOpeningBytes, '\0')
{
    if (::pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        LogX::e(m_label + QStringLiteral(" cannot wait for its clients' settings: it takes no connection"));
        m_wake[0] = m_wake[1] = -1;
        return;
    }
    m_thread = std::thread([this] { run(); });
    m_handOverThread = std::thread([this] { handOverInTurn(); });
}

SettingsAckGate::~SettingsAckGate()
{
    if (m_thread.joinable()) {
        {
            const std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        wakeUp(m_wake[1]);
        m_thread.join();
    }
    for (const Waiting &waiting : m_waiting)
        ::close(waiting.descriptor);
    for (const Waiting &waiting : m_admitted)
        ::close(waiting.descriptor);
    // The server goes next: a connection gRPC took but has not written to is ended now, since its
    // client may keep gRPC reading it on the hand-over thread for as long as it sends.
    for (const Waiting &held : m_held) {
        if (bytesWritten(held.descriptor) <= static_cast<long long>(m_settings.size()))
            ::shutdown(held.descriptor, SHUT_RDWR);
        setReadLowWater(held.descriptor, 1);
        ::close(held.descriptor);
    }
    if (m_handOverThread.joinable()) {
        m_handOverWake.notify_all();
        m_handOverThread.join();
    }
    for (const int descriptor : m_toHandOver)
        ::close(descriptor);
    for (const int end : m_wake) {
        if (end >= 0)
            ::close(end);
    }
}

void SettingsAckGate::admit(int descriptor)
{
    // Raised before the client can have answered: see the class comment.
    setReadLowWater(descriptor, holdingMark);
    const ssize_t sent = ::send(descriptor, m_settings.data(), m_settings.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    {
        const std::lock_guard lock(m_mutex);
        if (sent == ssize_t(m_settings.size()) && isRunning() && !m_stopping) {
            const Clock::time_point now = Clock::now();
            m_admitted.push_back({descriptor, now, now + m_wait, now});
            wakeUp(m_wake[1]);
            return;
        }
    }
    ::close(descriptor);
}

void SettingsAckGate::handOverInTurn()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_handOverWake.wait(lock, [this] { return m_stopping || !m_toHandOver.empty(); });
        if (m_stopping)
            return;
        const int descriptor = m_toHandOver.front();
        m_toHandOver.pop_front();
        lock.unlock();
        m_handOver(descriptor);
        lock.lock();
    }
}

SettingsAckGate::Clock::time_point SettingsAckGate::nextLookAfter(const Waiting &waiting, Clock::time_point now)
{
    const auto sinceAdmitted = std::chrono::duration_cast<std::chrono::milliseconds>(now - waiting.admitted);
    return now + std::clamp(sinceAdmitted / 8, std::chrono::milliseconds(1), std::chrono::milliseconds(20));
}

void SettingsAckGate::run()
{
    std::vector<pollfd> watched;
    for (;;) {
        {
            const std::lock_guard lock(m_mutex);
            if (m_stopping)
                return;
            m_waiting.insert(m_waiting.end(), m_admitted.begin(), m_admitted.end());
            m_admitted.clear();
        }
        Clock::time_point now = Clock::now();
        std::optional<Clock::time_point> due;
        for (const Waiting &waiting : m_waiting)
            due = std::min(due.value_or(Clock::time_point::max()), std::min(waiting.nextLook, waiting.deadline));
        if (!m_held.empty())
            due = std::min(due.value_or(Clock::time_point::max()), now + std::chrono::milliseconds(heldLookMs));
        int timeoutMs = -1;
        if (due) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(*due - now).count();
            timeoutMs = int(std::clamp<decltype(left)>(left, 0, 60000));
        }
        // The clients' bytes do not wake the gate (see the class comment); their connections' ends do.
        watched.assign(1, pollfd{m_wake[0], POLLIN, 0});
        for (const Waiting &waiting : m_waiting)
            watched.push_back({waiting.descriptor, POLLIN | POLLRDHUP, 0});
        if (::poll(watched.data(), nfds_t(watched.size()), timeoutMs) < 0 && errno != EINTR)
            continue;
        if (watched[0].revents != 0) {
            char drained[64];
            while (::read(m_wake[0], drained, sizeof drained) > 0) {
            }
        }
        now = Clock::now();
        std::vector<Waiting> still;
        for (size_t i = 0; i < m_waiting.size(); ++i) {
            Waiting waiting = m_waiting[i];
            const bool lookNow = watched[i + 1].revents != 0 || now >= waiting.nextLook;
            const Look outcome = lookNow ? look(waiting) : Look::wait;
            if (outcome == Look::handOver) {
                handOver(waiting.descriptor, now);
            } else if (outcome == Look::wait && now >= waiting.deadline) {
                refuse(waiting.descriptor, "it did not acknowledge the settings in time");
            } else if (outcome == Look::wait) {
                if (lookNow)
                    waiting.nextLook = nextLookAfter(waiting, now);
                still.push_back(waiting);
            }
        }
        m_waiting.swap(still);
        releaseWritten(now);
    }
}

SettingsAckGate::Look SettingsAckGate::look(const Waiting &waiting)
{
    const ssize_t got = ::recv(waiting.descriptor, m_peek.data(), m_peek.size(), MSG_PEEK | MSG_DONTWAIT);
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return Look::wait;
    // Ended or failed before gRPC had it: nobody to tell.
    if (got <= 0) {
        ::close(waiting.descriptor);
        return Look::close;
    }
    const Http2Opening::Reading reading = Http2Opening::read(std::string_view(m_peek.data(), size_t(got)), m_maxStreams);
    switch (reading.verdict) {
    case Http2Opening::Verdict::acknowledged:
        return Look::handOver;
    case Http2Opening::Verdict::refused:
        refuse(waiting.descriptor, reading.reason);
        return Look::close;
    case Http2Opening::Verdict::incomplete:
        break;
    }
    if (size_t(got) >= m_peek.size()) {
        refuse(waiting.descriptor, "it sent too much without acknowledging the settings");
        return Look::close;
    }
    return Look::wait;
}

void SettingsAckGate::handOver(int descriptor, Clock::time_point now)
{
    // The reads stay held until gRPC has written its settings. A kernel that allows no mark high
    // enough to hold them, or a process out of descriptors, hands the connection over as it is.
    const bool held = setReadLowWater(descriptor, holdingMark) >= holdingMark;
    const int own = held ? ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0) : -1;
    if (own < 0)
        setReadLowWater(descriptor, 1);
    // A first request that fills the room the kernel grants makes the connection read as ready
    // whatever the mark, and gRPC may then read it before it writes.
    const bool ready = own >= 0 && readsAsReady(own);
    {
        const std::lock_guard lock(m_mutex);
        m_toHandOver.push_back(descriptor);
    }
    m_handOverWake.notify_one();
    if (own >= 0)
        m_held.push_back({own, now, now + heldAtMost, now, ready});
}

void SettingsAckGate::releaseWritten(Clock::time_point now)
{
    std::erase_if(m_held, [this, now](const Waiting &held) {
        // Written first, read after: a read seen unmade after the write was seen came after it.
        const long long written = bytesWritten(held.descriptor);
        const bool wrote = written > static_cast<long long>(m_settings.size());
        if (!unread(held.descriptor) && (!wrote || !held.readyAtHandOver)) {
            // gRPC has read before writing its own settings, or the client filled all the room it
            // had right after acknowledging: either way gRPC may hold it to nothing.
            cutOff(held.descriptor, "it went on sending before gRPC had written its settings");
            return true;
        }
        if (!wrote && written >= 0 && now < held.deadline)
            return false;
        // Lowering the mark wakes gRPC for what is already waiting.
        setReadLowWater(held.descriptor, 1);
        ::close(held.descriptor);
        return true;
    });
}

void SettingsAckGate::cutOff(int own, const char *reason)
{
    // gRPC has the connection: it is ended under gRPC, which then reads its end (and what little
    // came after this) and closes its descriptor.
    while (::recv(own, m_peek.data(), m_peek.size(), MSG_DONTWAIT) > 0) {
    }
    ::shutdown(own, SHUT_RDWR);
    setReadLowWater(own, 1);
    ::close(own);
    note(reason);
}

void SettingsAckGate::refuse(int descriptor, const char *reason)
{
    ::close(descriptor);
    note(reason);
}

void SettingsAckGate::note(const char *reason)
{
    ++m_refusedUnlogged;
    const Clock::time_point now = Clock::now();
    if (m_lastLog != Clock::time_point{} && now - m_lastLog < logInterval)
        return;
    LogX::w(QStringLiteral("%1 closed %2 new connection(s) in their opening, the last because %3")
                .arg(m_label)
                .arg(m_refusedUnlogged)
                .arg(QString::fromLatin1(reason)));
    m_refusedUnlogged = 0;
    m_lastLog = now;
}
