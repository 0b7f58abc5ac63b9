#include "photoshop/http2_relay.h"

#include "core/log_x.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Each direction of a link holds at most this much on its way: two HTTP/2 frames of the default
// size. The event service's calls are small.
constexpr size_t bufferBytes = 32 * 1024;
// A link gRPC has ended has this long to pass gRPC's last bytes (its GOAWAY) to the client.
constexpr std::chrono::seconds lastBytesWithin(1);
// After a connection was closed for what its client did, the memory gRPC held for it is handed
// back to the system: this long after, whatever closings come meanwhile (so a flood costs one
// hand-back every so often), and once more this long after the last (gRPC lets go of a closed
// connection a moment after it is closed).
constexpr std::chrono::milliseconds trimWithin(250);
constexpr std::chrono::seconds trimAfterLast(1);

void wakeUp(int descriptor)
{
    const char byte = 1;
    // A full pipe already holds a wake-up.
    [[maybe_unused]] const ssize_t written = ::write(descriptor, &byte, 1);
}

bool wouldBlock()
{
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
}

// Forgets the times in `times` older than `span`; what is left.
int within(std::deque<std::chrono::steady_clock::time_point> &times, std::chrono::steady_clock::time_point now, int spanMs)
{
    while (!times.empty() && now - times.front() >= std::chrono::milliseconds(spanMs))
        times.pop_front();
    return int(times.size());
}

} // namespace

struct Http2Relay::Link {
    Link(int client, int server, int maxStreams, Clock::time_point acknowledgeBy)
        : client(client)
        , server(server)
        , watch(maxStreams)
        , acknowledgeBy(acknowledgeBy)
        , up(bufferBytes)
        , down(bufferBytes)
    {
    }

    int client;
    int server;
    Http2FrameWatch watch;
    Clock::time_point acknowledgeBy;
    // The client's resets counted so far, and when those of the last span came.
    int resetsSeen = 0;
    std::deque<Clock::time_point> resets;
    // The streams the client may have open: fewer for a connection made while clients leave
    // calls behind in heaps.
    int streamLimit = 0;
    // The client's streams open, of what has been passed on to gRPC.
    int openPassed = 0;
    // The client's bytes on their way to gRPC, and gRPC's to the client: [begin, end) waits.
    std::vector<char> up;
    std::vector<char> down;
    size_t upBegin = 0, upEnd = 0, downBegin = 0, downEnd = 0;
    // gRPC has closed its end; what it wrote before goes on to the client until flushBy.
    bool serverEnded = false;
    Clock::time_point flushBy;
    bool closed = false;
};

Http2Relay::Http2Relay(Limits limits, QString label, HandOver handOver)
    : m_limits(limits)
    , m_label(std::move(label))
    , m_handOver(std::move(handOver))
{
    if (::pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        LogX::e(m_label + QStringLiteral(" cannot relay its connections: it takes none"));
        m_wake[0] = m_wake[1] = -1;
        return;
    }
    m_thread = std::thread([this] { run(); });
}

Http2Relay::~Http2Relay()
{
    if (m_thread.joinable()) {
        {
            const std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        wakeUp(m_wake[1]);
        m_thread.join();
    }
    for (auto *links : {&m_links, &m_admitted}) {
        for (const auto &link : *links) {
            if (!link->closed)
                end(*link, nullptr);
        }
    }
    for (const int end : m_wake) {
        if (end >= 0)
            ::close(end);
    }
}

void Http2Relay::admit(int descriptor)
{
    int pair[2];
    if (!isRunning() || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, pair) != 0) {
        ::close(descriptor);
        return;
    }
    const int flags = ::fcntl(descriptor, F_GETFL);
    if (flags < 0 || ::fcntl(descriptor, F_SETFL, flags | O_NONBLOCK) != 0) {
        ::close(descriptor);
        ::close(pair[0]);
        ::close(pair[1]);
        return;
    }
    auto link = std::make_unique<Link>(descriptor, pair[0], m_limits.maxStreams,
                                       Clock::now() + std::chrono::milliseconds(std::max(m_limits.acknowledgeMs, 0)));
    // gRPC's end is empty until the relay passes the client's first bytes on: whatever gRPC reads
    // within the hand-over, it reads nothing yet.
    m_handOver(pair[1]);
    const std::lock_guard lock(m_mutex);
    if (m_stopping) {
        ::close(link->client);
        ::close(link->server);
        return;
    }
    m_admitted.push_back(std::move(link));
    wakeUp(m_wake[1]);
}

void Http2Relay::run()
{
    std::vector<pollfd> watched;
    for (;;) {
        {
            const std::lock_guard lock(m_mutex);
            if (m_stopping)
                return;
            for (auto &link : m_admitted) {
                const int left = within(m_resets, Clock::now(), m_limits.leftSpanMs);
                link->streamLimit = left > m_limits.leftAtMost ? 1 : m_limits.maxStreams;
                m_links.push_back(std::move(link));
            }
            m_admitted.clear();
        }
        Clock::time_point now = Clock::now();
        std::optional<Clock::time_point> due;
        const auto dueAt = [&due](Clock::time_point at) { due = std::min(due.value_or(at), at); };
        for (const auto &link : m_links) {
            if (link->serverEnded)
                dueAt(link->flushBy);
            else if (!link->watch.acknowledged())
                dueAt(link->acknowledgeBy);
        }
        for (const auto &trim : {m_trimDue, m_lastTrimDue}) {
            if (trim)
                dueAt(*trim);
        }
        int timeoutMs = -1;
        if (due) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(*due - now).count();
            timeoutMs = int(std::clamp<decltype(left)>(left, 0, 60000));
        }
        watched.assign(1, pollfd{m_wake[0], POLLIN, 0});
        for (const auto &link : m_links) {
            // A client that does not take gRPC's answers is not read from either: what it sends
            // next (a ping, its settings) would only have gRPC queue more answers for it.
            const short fromClient = link->upEnd < bufferBytes && link->downEnd < bufferBytes && !link->serverEnded ? POLLIN : 0;
            const short toClient = link->downBegin < link->downEnd ? POLLOUT : 0;
            const short fromServer = link->downEnd < bufferBytes && !link->serverEnded ? POLLIN : 0;
            const short toServer = link->upBegin < link->upEnd && !link->serverEnded ? POLLOUT : 0;
            watched.push_back({link->client, short(fromClient | toClient), 0});
            watched.push_back({link->server, short(fromServer | toServer), 0});
        }
        if (::poll(watched.data(), nfds_t(watched.size()), timeoutMs) < 0 && errno != EINTR)
            continue;
        if (watched[0].revents != 0) {
            char drained[64];
            while (::read(m_wake[0], drained, sizeof drained) > 0) {
            }
        }
        now = Clock::now();
        for (size_t i = 0; i < m_links.size(); ++i) {
            Link &link = *m_links[i];
            if (link.closed)
                continue;
            const short clientSaid = watched[1 + 2 * i].revents;
            const short serverSaid = watched[2 + 2 * i].revents;
            bool going = true;
            if (clientSaid & (POLLIN | POLLHUP | POLLERR))
                going = readClient(link, clientSaid);
            if (link.closed)
                continue;
            // What the client sent is passed on only once the calls under way hold no more than
            // they may.
            if (going && m_held > m_limits.heldBytes)
                keepWithinHeld();
            if (link.closed)
                continue;
            if (going && (serverSaid & (POLLIN | POLLHUP | POLLERR)))
                going = readServer(link, serverSaid);
            if (going && !link.serverEnded) {
                // Everything the watch has read of the client is passed on from here.
                link.openPassed = link.watch.openStreams();
                going = flush(link.server, link.up, link.upBegin, link.upEnd);
            }
            if (going)
                going = flush(link.client, link.down, link.downBegin, link.downEnd);
            if (!going)
                end(link, nullptr);
            else if (link.serverEnded && (link.downBegin == link.downEnd || now >= link.flushBy))
                end(link, nullptr);
            else if (!link.serverEnded && !link.watch.acknowledged() && now >= link.acknowledgeBy)
                end(link, "it did not acknowledge the settings in time");
        }
        std::erase_if(m_links, [](const auto &link) { return link->closed; });
        // gRPC's threads took what a flood cost from the allocator's arenas, which keep it for
        // the process's life unless asked to give it back.
        const Clock::time_point done = Clock::now();
        bool trim = false;
        for (auto *due : {&m_trimDue, &m_lastTrimDue}) {
            if (*due && done >= **due) {
                due->reset();
                trim = true;
            }
        }
        if (trim)
            ::malloc_trim(0);
    }
}

bool Http2Relay::readClient(Link &link, short said)
{
    // A client gone while a side has not taken what it was sent before is not waited for.
    if (link.upEnd == bufferBytes || link.downEnd == bufferBytes || link.serverEnded)
        return (said & (POLLHUP | POLLERR)) == 0;
    const ssize_t got = ::recv(link.client, link.up.data() + link.upEnd, bufferBytes - link.upEnd, MSG_DONTWAIT);
    if (got < 0)
        return wouldBlock();
    // The client has gone: gRPC learns it from its own end closing.
    if (got == 0)
        return false;
    const uint64_t heldBefore = link.watch.held();
    if (const char *refused = link.watch.fromClient(std::string_view(link.up.data() + link.upEnd, size_t(got)))) {
        end(link, refused);
        return false;
    }
    link.upEnd += size_t(got);
    m_held = m_held - heldBefore + link.watch.held();
    return keepWithinResets(link);
}

bool Http2Relay::keepWithinResets(Link &link)
{
    const Clock::time_point now = Clock::now();
    const bool resetNow = link.resetsSeen < link.watch.clientResets();
    for (; link.resetsSeen < link.watch.clientResets(); ++link.resetsSeen) {
        link.resets.push_back(now);
        m_resets.push_back(now);
    }
    // Only a client that resets is held to what all may: the others go on meanwhile.
    if (link.watch.openStreams() + within(link.resets, now, m_limits.leftSpanMs) <= link.streamLimit
        && (!resetNow || within(m_resets, now, m_limits.leftSpanMs) <= m_limits.leftAtMost))
        return true;
    end(link, "it reset streams faster than the server allows");
    return false;
}

bool Http2Relay::readServer(Link &link, short said)
{
    if (link.downEnd == bufferBytes) {
        if (said & (POLLHUP | POLLERR)) {
            link.serverEnded = true;
            link.flushBy = Clock::now() + lastBytesWithin;
        }
        return true;
    }
    const ssize_t got = ::recv(link.server, link.down.data() + link.downEnd, bufferBytes - link.downEnd, MSG_DONTWAIT);
    if (got < 0)
        return wouldBlock();
    if (got == 0) {
        link.serverEnded = true;
        link.flushBy = Clock::now() + lastBytesWithin;
        return true;
    }
    const uint64_t heldBefore = link.watch.held();
    link.watch.fromServer(std::string_view(link.down.data() + link.downEnd, size_t(got)));
    link.downEnd += size_t(got);
    m_held = m_held - heldBefore + link.watch.held();
    return true;
}

bool Http2Relay::flush(int to, std::vector<char> &buffer, size_t &begin, size_t &end)
{
    while (begin < end) {
        const ssize_t sent = ::send(to, buffer.data() + begin, end - begin, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0) {
            if (!wouldBlock())
                return false;
            break;
        }
        begin += size_t(sent);
    }
    if (begin == end) {
        begin = end = 0;
    } else if (begin > 0) {
        std::memmove(buffer.data(), buffer.data() + begin, end - begin);
        end -= begin;
        begin = 0;
    }
    return true;
}

void Http2Relay::keepWithinHeld()
{
    while (m_held > m_limits.heldBytes) {
        Link *most = nullptr;
        for (const auto &link : m_links) {
            if (!link->closed && (!most || link->watch.held() > most->watch.held()))
                most = link.get();
        }
        if (!most || most->watch.held() == 0)
            return;
        end(*most, "its calls held more than the server allows");
    }
}

void Http2Relay::end(Link &link, const char *reason)
{
    // gRPC goes on with the calls a connection leaves behind as with reset ones.
    if (!link.serverEnded) {
        const Clock::time_point now = Clock::now();
        for (int left = 0; left < link.openPassed; ++left)
            m_resets.push_back(now);
    }
    m_held -= std::min(m_held, link.watch.held());
    ::close(link.client);
    ::close(link.server);
    link.closed = true;
    if (reason) {
        note(reason);
        const Clock::time_point now = Clock::now();
        if (!m_trimDue)
            m_trimDue = now + trimWithin;
        m_lastTrimDue = now + trimAfterLast;
    }
}

void Http2Relay::note(const char *reason)
{
    if (const std::optional<int> closed = m_closings.happened()) {
        LogX::w(QStringLiteral("%1 closed %2 connection(s), the last because %3")
                    .arg(m_label)
                    .arg(*closed)
                    .arg(QString::fromLatin1(reason)));
    }
}
