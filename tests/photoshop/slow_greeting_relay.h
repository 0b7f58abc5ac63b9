#pragma once

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

// Stands between a client and a loopback peer, and holds every new connection for a while before
// it passes anything on: the peer's greeting reaches the client late, as it does from a peer on a
// busy machine. What follows flows unchanged both ways.
class SlowGreetingRelay {
public:
    SlowGreetingRelay(int peerPort, int holdMs);
    ~SlowGreetingRelay();
    SlowGreetingRelay(const SlowGreetingRelay &) = delete;
    SlowGreetingRelay &operator=(const SlowGreetingRelay &) = delete;

    // The loopback port the relay listens on; 0 when it could not listen.
    int port() const { return m_port; }

private:
    void acceptLoop();
    void relay(int client);

    int m_peerPort;
    int m_holdMs;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::mutex m_mutex;  // the connection threads
    std::vector<std::thread> m_connections;
    std::thread m_acceptor;
};
