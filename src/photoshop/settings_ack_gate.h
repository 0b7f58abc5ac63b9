#pragma once

#include <QString>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Holds a server's new connections until their clients have acknowledged the server's settings,
// and only then hands them to gRPC. gRPC 1.51 holds a client to the streams the server announced
// only from that acknowledgement on: a client that never sends it may open streams without end, and
// the server keeps every one (20,000 of them took some 500 MB that the process never gave back).
// A client that has acknowledged and opens more is closed by gRPC itself.
//
// Nothing is taken off a connection here: its first bytes are looked at where they wait in the
// kernel, and gRPC reads them all once it has the connection. A well-behaved client acknowledges as
// soon as the server's settings reach it, which are sent the moment the connection is admitted, so
// the wait costs it one round trip on its first call.
//
// gRPC takes an acknowledgement as one of the settings it has sent so far: one it reads before its
// own settings have gone out leaves it holding the client to nothing. So a connection does not read
// as ready, for the gate or for gRPC, until gRPC has written to it: its low-water mark is raised
// past anything a client may send in its opening, and the gate looks at the waiting bytes on a short
// clock instead. The kernel wakes a reader all the same when the client fills the room it was
// granted; a connection gRPC has read from before it wrote, or that a client filled right after
// its acknowledgement, is ended.
class SettingsAckGate {
public:
    using HandOver = std::function<void(int descriptor)>;

    // What a client may send before its acknowledgement: its preface, its own settings and a first
    // request or two. A client that has said this much without acknowledging is closed.
    static constexpr size_t maxOpeningBytes = 64 * 1024;

    // `maxStreams`: the streams the server announces, and those a client may open in its opening,
    // before the server has answered any. `waitMs`: how long a client may take to acknowledge. `label` names the
    // server in the log. `handOver` takes each acknowledged connection, on a thread of the gate's
    // that does nothing else: gRPC may start reading the connection within the call, and go on as
    // long as the client sends, while the gate's own thread must stay free to cut it off.
    SettingsAckGate(int maxStreams, int waitMs, QString label, HandOver handOver);
    // Closes the connections still waiting.
    ~SettingsAckGate();
    SettingsAckGate(const SettingsAckGate &) = delete;
    SettingsAckGate &operator=(const SettingsAckGate &) = delete;

    // Whether the gate runs; without its thread every connection is closed as it is admitted.
    bool isRunning() const { return m_thread.joinable(); }

    // Takes a new non-blocking connection: sends the server's settings and holds the connection
    // until its client acknowledges them (handed over), is refused, ends, or takes longer than
    // `waitMs` (closed). Any thread.
    void admit(int descriptor);

private:
    using Clock = std::chrono::steady_clock;

    struct Waiting {
        int descriptor;
        Clock::time_point admitted;
        Clock::time_point deadline;
        Clock::time_point nextLook;
        // Handed over: the connection read as ready when gRPC took it.
        bool readyAtHandOver = false;
    };

    enum class Look { wait, handOver, close };

    void run();
    void handOverInTurn();
    Look look(const Waiting &waiting);
    // When the next look at `waiting` is due: soon after it came, less often as it stays.
    static Clock::time_point nextLookAfter(const Waiting &waiting, Clock::time_point now);
    void handOver(int descriptor, Clock::time_point now);
    // Makes the handed-over connections whose settings gRPC has written readable for it again.
    void releaseWritten(Clock::time_point now);
    // Closes a connection gRPC has not taken.
    void refuse(int descriptor, const char *reason);
    // Ends a connection gRPC has taken, through the gate's own descriptor of it.
    void cutOff(int own, const char *reason);
    void note(const char *reason);

    const int m_maxStreams;
    const std::chrono::milliseconds m_wait;
    const QString m_label;
    const HandOver m_handOver;
    const std::string m_settings;

    std::mutex m_mutex;
    std::vector<Waiting> m_admitted;  // under m_mutex, taken by the thread
    bool m_stopping = false;          // under m_mutex
    std::deque<int> m_toHandOver;     // under m_mutex, taken by the hand-over thread
    std::condition_variable m_handOverWake;
    int m_wake[2] = {-1, -1};
    std::thread m_thread;
    std::thread m_handOverThread;

    // The gate's thread alone: the connections waiting for their client's acknowledgement, and
    // those handed over whose reads are held until gRPC has written its settings (the gate's own
    // descriptor of each: gRPC has the first).
    std::vector<Waiting> m_waiting;
    std::vector<Waiting> m_held;
    std::string m_peek;
    int m_refusedUnlogged = 0;
    Clock::time_point m_lastLog;
};
