/*
 * Listens on a loopback port and forwards each connection to a peer port, but connects to the peer
 * only after a set hold. One thread accepts clients, and each client gets its own thread that
 * waits out the hold and then moves bytes both ways. All of them watch m_stopping, which the
 * destructor sets before it joins them.
 */
#include "slow_greeting_relay.h"

#include "support/descriptor_flood.h"

#include <cerrno>
#include <chrono>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// How often the relay's threads look whether it is being taken down.
constexpr int stopCheckMs = 20;

// Moves what is waiting on `from` to `to`; false once either side has ended.
bool pass(int from, int to)
{
    char chunk[16 * 1024];
    const ssize_t got = ::recv(from, chunk, sizeof chunk, MSG_DONTWAIT);
    // Zero means the sender closed its side; an empty socket gives EAGAIN or EWOULDBLOCK and keeps
    // the connection open.
    if (got <= 0)
        return got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    // A send may take only part of the chunk, so the rest is offered again. MSG_NOSIGNAL turns a
    // closed receiver into an error instead of a SIGPIPE that would end the process.
    for (ssize_t sent = 0; sent < got;) {
        const ssize_t put = ::send(to, chunk + sent, size_t(got - sent), MSG_NOSIGNAL);
        if (put <= 0)
            return false;
        sent += put;
    }
    return true;
}

} // namespace

SlowGreetingRelay::SlowGreetingRelay(int peerPort, int holdMs)
    : m_peerPort(peerPort)
    , m_holdMs(holdMs)
{
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    // The port in the address is still zero, so bind lets the kernel pick a free one and
    // getsockname reads it back. If a step fails, no thread is started.
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) != 0
        || ::listen(m_listener, 16) != 0
        || ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return;
    m_port = ntohs(address.sin_port);
    m_acceptor = std::thread([this] { acceptLoop(); });
}

SlowGreetingRelay::~SlowGreetingRelay()
{
    m_stopping = true;
    // The acceptor ends first, so no connection can be added while the list is being joined.
    if (m_acceptor.joinable())
        m_acceptor.join();
    {
        const std::lock_guard lock(m_mutex);
        for (std::thread &connection : m_connections)
            connection.join();
    }
    if (m_listener >= 0)
        ::close(m_listener);
}

void SlowGreetingRelay::acceptLoop()
{
    while (!m_stopping) {
        pollfd waiting{m_listener, POLLIN, 0};
        if (::poll(&waiting, 1, stopCheckMs) <= 0)
            continue;
        const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        const std::lock_guard lock(m_mutex);
        m_connections.emplace_back([this, client] { relay(client); });
    }
}

void SlowGreetingRelay::relay(int client)
{
    // The client's connection is open and its first bytes wait in the kernel; the peer hears of it
    // only after the hold.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_holdMs);
    while (!m_stopping && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(stopCheckMs));
    const int peer = m_stopping ? -1 : connectTcp(m_peerPort);
    bool open = peer >= 0;
    while (open && !m_stopping) {
        pollfd ends[2] = {{client, POLLIN, 0}, {peer, POLLIN, 0}};
        if (::poll(ends, 2, stopCheckMs) <= 0)
            continue;
        // Any event counts, not just POLLIN: a hang-up or error also has to reach recv, which
        // reports the end.
        if (ends[0].revents != 0)
            open = pass(client, peer);
        if (open && ends[1].revents != 0)
            open = pass(peer, client);
    }
    if (peer >= 0)
        ::close(peer);
    ::close(client);
}
