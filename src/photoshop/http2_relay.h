#pragma once

#include "core/repeated_line.h"
#include "photoshop/http2_frame_watch.h"

#include <QString>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// Stands between a server's clients and gRPC: each admitted connection is passed on through a
// socket pair whose other end gRPC has, its bytes read here first. gRPC 1.51 alone holds a client
// to the streams it announced only once the client has acknowledged its settings, and grants a
// stream room for the whole message its prefix claims (4 MB by default) before it checks the
// message's size: a client that floods streams, or fills every stream's window, made the server
// hold hundreds of MB that the process never gave back. Here a client is held to the streams the
// server announces from its first byte, the calls under way on all connections together may have
// sent so much and no more (past it, the connection whose calls hold the most is closed), streams
// reset by their clients count for a while after (see Http2FrameWatch::clientResets), and a
// client must acknowledge the server's settings in time. What passes is never changed.
//
// One thread does all of it, through buffers of a fixed size: a side that does not take what it is
// sent is not read from until it does.
class Http2Relay {
public:
    struct Limits {
        // The streams the server announces, which a client may have open at once.
        int maxStreams = 16;
        // How long a new client may take to acknowledge the server's settings.
        int acknowledgeMs = 10000;
        // What the calls under way on all connections together may have sent.
        uint64_t heldBytes = 6 * 1024 * 1024;
        // Streams left by their clients before gRPC ended them (reset, or open when the
        // connection ended), on all connections together, within any `leftSpanMs`. A reset stream
        // also keeps its place among its connection's streams for that span; past the limit, a
        // new connection may have one stream open at a time.
        int leftAtMost = 64;
        int leftSpanMs = 1000;
    };
    // Takes gRPC's end of a new connection, once; called on the thread that admits it.
    using HandOver = std::function<void(int descriptor)>;

    Http2Relay(Limits limits, QString label, HandOver handOver);
    // Ends every connection: gRPC reads the end of its own.
    ~Http2Relay();
    Http2Relay(const Http2Relay &) = delete;
    Http2Relay &operator=(const Http2Relay &) = delete;

    // Whether the relay runs; without its thread every connection is closed as it is admitted.
    bool isRunning() const { return m_thread.joinable(); }

    // Takes a new connection of a client (non-blocking or not): hands gRPC its end and relays
    // between the two from then on. Any thread.
    void admit(int descriptor);

private:
    using Clock = std::chrono::steady_clock;
    struct Link;

    void run();
    // Read what one side has for the other (`said`: what poll answered for it) and let the link's
    // watch see it; false when the link is to end.
    bool readClient(Link &link, short said);
    bool readServer(Link &link, short said);
    static bool flush(int to, std::vector<char> &buffer, size_t &begin, size_t &end);
    // Counts the streams the link's client has newly reset; false when it resets too many.
    bool keepWithinResets(Link &link);
    // Closes the links whose calls hold the most until what all hold is within the limit.
    void keepWithinHeld();
    void end(Link &link, const char *reason);
    void note(const char *reason);

    const Limits m_limits;
    const QString m_label;
    const HandOver m_handOver;

    std::mutex m_mutex;
    std::vector<std::unique_ptr<Link>> m_admitted; // under m_mutex, taken by the thread
    bool m_stopping = false;                       // under m_mutex
    int m_wake[2] = {-1, -1};
    std::thread m_thread;

    // The relay's thread alone.
    std::vector<std::unique_ptr<Link>> m_links;
    uint64_t m_held = 0;
    // When streams were left by their clients (reset, or open when their connection ended), on
    // every connection; those older than the span are forgotten as they are looked at.
    std::deque<Clock::time_point> m_resets;
    std::optional<Clock::time_point> m_trimDue;
    std::optional<Clock::time_point> m_lastTrimDue;
    // A flood of connections must not become a flood of lines.
    RepeatedLine m_closings{std::chrono::seconds(10)};
};
