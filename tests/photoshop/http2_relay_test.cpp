#include "photoshop/http2_relay.h"

#include "photoshop_test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

std::string sizedFrame(unsigned type, unsigned flags, uint32_t stream, size_t length, const std::string &payload = {})
{
    return PhotoshopTestSupport::http2Frame(type, flags, stream, payload, length);
}

const std::string clientOpening = std::string(Http2FrameWatch::preface) + sizedFrame(0x4, 0, 0, 0);
const std::string acknowledgement = sizedFrame(0x4, 0x1, 0, 0);

// A call's headers, and the head of a message frame announcing `bytes` (its bytes not sent).
std::string callClaiming(uint32_t stream, size_t bytes)
{
    return sizedFrame(0x1, 0x4, stream, 1, "\x83") + sizedFrame(0x0, 0, stream, bytes);
}

// A call's headers and a message of `bytes`, sent whole.
std::string call(uint32_t stream, size_t bytes)
{
    return callClaiming(stream, bytes) + std::string(bytes, 'm');
}

std::string reset(uint32_t stream)
{
    return sizedFrame(0x3, 0, stream, 4, std::string("\0\0\0\x08", 4));
}

std::string trailers(uint32_t stream)
{
    return sizedFrame(0x1, 0x5, stream, 1, "\xbe");
}

// One end of a connection: what it sends, what reaches it, and whether the other end has closed.
class End {
public:
    explicit End(int descriptor)
        : m_descriptor(descriptor)
    {
    }
    ~End() { ::close(m_descriptor); }

    void send(const std::string &bytes) { ASSERT_EQ(::send(m_descriptor, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size())); }

    // Reads until `bytes` have come, the other end closed, or `ms` passed.
    std::string receive(size_t bytes, int ms = 5000)
    {
        std::string got;
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (got.size() < bytes && !m_closed && std::chrono::steady_clock::now() < until) {
            pollfd ready{m_descriptor, POLLIN, 0};
            if (::poll(&ready, 1, 20) <= 0)
                continue;
            char buffer[65536];
            const ssize_t n = ::recv(m_descriptor, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n <= 0)
                m_closed = n == 0 || (errno != EAGAIN && errno != EINTR);
            else
                got.append(buffer, size_t(n));
        }
        return got;
    }
    // Whether the other end closes within `ms`; what comes before is dropped.
    bool closedWithin(int ms)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!m_closed && std::chrono::steady_clock::now() < until)
            receive(size_t(-1), 20);
        return m_closed;
    }

private:
    int m_descriptor;
    bool m_closed = false;
};

// The relay with its clients on socket pairs, and the ends it hands over kept as gRPC's would be.
class Relayed {
public:
    explicit Relayed(Http2Relay::Limits limits)
        : m_relay(limits, QStringLiteral("the test server"), [this](int descriptor) {
            const std::lock_guard lock(m_mutex);
            m_handed.push_back(descriptor);
        })
    {
    }

    // A new client, and the end of it gRPC would have.
    std::pair<std::unique_ptr<End>, std::unique_ptr<End>> connect()
    {
        int pair[2];
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
        m_relay.admit(pair[1]);
        const std::lock_guard lock(m_mutex);
        EXPECT_FALSE(m_handed.empty());
        auto server = std::make_unique<End>(m_handed.back());
        m_handed.pop_back();
        return {std::make_unique<End>(pair[0]), std::move(server)};
    }

private:
    std::mutex m_mutex;
    std::vector<int> m_handed;
    Http2Relay m_relay;
};

} // namespace

// What passes is passed unchanged, both ways, however it is cut.
TEST(Http2Relay, passesBothSidesBytesUnchanged)
{
    Relayed relayed({.maxStreams = 16, .acknowledgeMs = 10000, .heldBytes = 1 << 20});
    auto [client, server] = relayed.connect();
    const std::string up = clientOpening + acknowledgement + callClaiming(1, 300) + std::string(300, 'q');
    client->send(up.substr(0, 7));
    client->send(up.substr(7));
    EXPECT_EQ(server->receive(up.size()), up);
    std::string down = sizedFrame(0x4, 0, 0, 0) + sizedFrame(0x0, 0, 1, 100000, std::string(100000, 'a')) + trailers(1);
    server->send(down);
    EXPECT_EQ(client->receive(down.size()), down);
}

// The limits a client is held to, each in a connection of its own beside one that keeps to them:
// the offender is closed at both ends, the other goes on.
TEST(Http2Relay, closesAClientPastItsLimits_andNoOther)
{
    struct Case {
        const char *name;
        std::string sent;
    };
    std::string seventeen = clientOpening + acknowledgement;
    std::string seventeenReset = clientOpening + acknowledgement;
    for (uint32_t stream = 1; stream <= 33; stream += 2) {
        seventeen += call(stream, 5);
        seventeenReset += call(stream, 5) + reset(stream);
    }
    const Case cases[] = {
        {"not HTTP/2", "GET / HTTP/1.1\r\n\r\n"},
        {"one stream more than the server allows", seventeen},
        {"a message claiming more than all calls may hold", clientOpening + acknowledgement + callClaiming(1, (1 << 20) + 1)},
        // gRPC goes on with a call its client has reset: such a call keeps its place for a while.
        {"streams reset at once, one more than the server allows", seventeenReset},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Relayed relayed({.maxStreams = 16, .acknowledgeMs = 10000, .heldBytes = 1 << 20});
        auto [fine, fineServer] = relayed.connect();
        fine->send(clientOpening + acknowledgement + callClaiming(1, 1000));
        auto [offender, offenderServer] = relayed.connect();
        offender->send(c.sent);
        EXPECT_TRUE(offender->closedWithin(5000));
        EXPECT_TRUE(offenderServer->closedWithin(5000));
        fine->send(std::string(1000, 'x'));
        const std::string expected = clientOpening + acknowledgement + callClaiming(1, 1000) + std::string(1000, 'x');
        EXPECT_EQ(fineServer->receive(expected.size()), expected);
        EXPECT_FALSE(fine->closedWithin(100));
    }
}

// Past what the calls under way may hold together, the connection whose calls hold the most goes,
// whichever sent last; what gRPC has answered holds nothing any more.
TEST(Http2Relay, pastWhatAllCallsMayHoldTheConnectionHoldingTheMostIsClosed)
{
    Relayed relayed({.maxStreams = 16, .acknowledgeMs = 10000, .heldBytes = 1000});
    auto [most, mostServer] = relayed.connect();
    auto [less, lessServer] = relayed.connect();
    most->send(clientOpening + acknowledgement + call(1, 600));
    EXPECT_EQ(mostServer->receive(clientOpening.size() + acknowledgement.size() + 19 + 600).size(), clientOpening.size() + acknowledgement.size() + 19 + 600);
    less->send(clientOpening + acknowledgement + call(1, 300));
    EXPECT_EQ(lessServer->receive(clientOpening.size() + acknowledgement.size() + 19 + 300).size(), clientOpening.size() + acknowledgement.size() + 19 + 300);
    // 600 + 300 + 200: the first connection goes.
    less->send(call(3, 200));
    EXPECT_TRUE(most->closedWithin(5000));
    EXPECT_FALSE(less->closedWithin(200));
    // Answered, the 500 the second holds are free again for another 900.
    lessServer->send(trailers(1) + trailers(3));
    EXPECT_EQ(less->receive(2 * trailers(1).size()).size(), 2 * trailers(1).size());
    less->send(call(5, 900));
    EXPECT_FALSE(less->closedWithin(200));
    less->send(callClaiming(7, 101));
    EXPECT_TRUE(less->closedWithin(5000));
}

// A client that has not acknowledged the server's settings in time is closed; one that has stays.
TEST(Http2Relay, closesAClientThatDoesNotAcknowledgeInTime)
{
    Relayed relayed({.maxStreams = 16, .acknowledgeMs = 300, .heldBytes = 1 << 20});
    auto [silent, silentServer] = relayed.connect();
    auto [acknowledging, acknowledgingServer] = relayed.connect();
    silent->send(clientOpening + callClaiming(1, 5));
    acknowledging->send(clientOpening + acknowledgement);
    EXPECT_TRUE(silent->closedWithin(5000));
    EXPECT_TRUE(silentServer->closedWithin(5000));
    EXPECT_FALSE(acknowledging->closedWithin(500));
}

// Streams reset on all connections together are counted too: the connection whose reset passes
// the limit is closed, not one that resets nothing, nor one that reset within it.
TEST(Http2Relay, pastTheResetsAllMayMakeTheConnectionResettingIsClosed)
{
    Relayed relayed({.maxStreams = 16, .acknowledgeMs = 10000, .heldBytes = 1 << 20, .leftAtMost = 4, .leftSpanMs = 60000});
    auto [first, firstServer] = relayed.connect();
    auto [second, secondServer] = relayed.connect();
    auto [quiet, quietServer] = relayed.connect();
    first->send(clientOpening + acknowledgement + call(1, 5) + reset(1) + call(3, 5) + reset(3) + call(5, 5) + reset(5));
    const size_t firstSent = clientOpening.size() + acknowledgement.size() + 3 * (call(1, 5).size() + reset(1).size());
    EXPECT_EQ(firstServer->receive(firstSent).size(), firstSent);
    second->send(clientOpening + acknowledgement + call(1, 5) + reset(1) + call(3, 5) + reset(3));
    EXPECT_TRUE(second->closedWithin(5000));
    quiet->send(clientOpening + acknowledgement + call(1, 5));
    EXPECT_EQ(quietServer->receive(clientOpening.size() + acknowledgement.size() + call(1, 5).size()).size(),
              clientOpening.size() + acknowledgement.size() + call(1, 5).size());
    EXPECT_FALSE(first->closedWithin(100));
    EXPECT_FALSE(quiet->closedWithin(100));
}

// gRPC goes on with the calls a connection leaves open when it ends as with reset ones: past what
// all connections may leave in a second, a connection made then may have one call open at a
// time, while one made before keeps all its streams.
TEST(Http2Relay, pastTheCallsAllMayLeaveANewConnectionHasOneCallAtATime)
{
    Relayed relayed({.maxStreams = 16, .acknowledgeMs = 10000, .heldBytes = 1 << 20, .leftAtMost = 4, .leftSpanMs = 60000});
    auto [earlier, earlierServer] = relayed.connect();
    auto [leaving, leavingServer] = relayed.connect();
    std::string five = clientOpening + acknowledgement;
    for (uint32_t stream = 1; stream <= 9; stream += 2)
        five += call(stream, 5);
    leaving->send(five);
    EXPECT_EQ(leavingServer->receive(five.size()).size(), five.size());
    leaving.reset();
    // The five calls left behind are counted once the relay has seen the client gone, and closed
    // gRPC's end.
    EXPECT_TRUE(leavingServer->closedWithin(5000));
    auto [two, twoServer] = relayed.connect();
    two->send(clientOpening + acknowledgement + call(1, 5) + call(3, 5));
    EXPECT_TRUE(two->closedWithin(5000));
    auto [one, oneServer] = relayed.connect();
    const std::string single = clientOpening + acknowledgement + call(1, 5);
    one->send(single);
    EXPECT_EQ(oneServer->receive(single.size()), single);
    const std::string both = clientOpening + acknowledgement + call(1, 5) + call(3, 5);
    earlier->send(both);
    EXPECT_EQ(earlierServer->receive(both.size()), both);
    EXPECT_FALSE(one->closedWithin(100));
    EXPECT_FALSE(earlier->closedWithin(100));
}
