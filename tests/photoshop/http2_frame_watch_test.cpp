#include "photoshop_test_support.h"
#include "support/byte_mutator.h"

#include "photoshop/http2_frame_watch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr int maxStreams = 16;

std::string frame(unsigned type, unsigned flags, uint32_t stream, const std::string &payload = {})
{
    return PhotoshopTestSupport::http2Frame(type, flags, stream, payload);
}

const std::string preface(Http2FrameWatch::preface);
const std::string clientSettings = frame(0x4, 0, 0, std::string("\x00\x02\x00\x00\x00\x00", 6));
const std::string windowUpdate = frame(0x8, 0, 0, std::string("\x00\x0f\x00\x01", 4));
const std::string ack = frame(0x4, 0x1, 0);
const std::string ping = frame(0x6, 0, 0, std::string(8, '\x01'));
const std::string pingAnswer = frame(0x6, 0x1, 0, std::string(8, '\x01'));

std::string repeated(const std::string &bytes, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += bytes;
    return out;
}

// A unary call's request: its headers and one message of `bytes` (prefix included).
std::string request(uint32_t stream, size_t bytes = 5)
{
    return frame(0x1, 0x4, stream, "\x83\x86\xc1\xc0\xbf\xbe") + frame(0x0, 0x1, stream, std::string(bytes, '\0'));
}

std::string requests(int count, uint32_t firstStream = 1, size_t bytes = 5)
{
    std::string out;
    for (int i = 0; i < count; ++i)
        out += request(firstStream + 2 * uint32_t(i), bytes);
    return out;
}

// gRPC's answer to a call: headers, a message, trailers ending the stream.
std::string answer(uint32_t stream)
{
    return frame(0x1, 0x4, stream, "\x88") + frame(0x0, 0, stream, std::string(7, '\0')) + frame(0x1, 0x5, stream, "\xbe");
}

// One step of a conversation: the client's bytes or gRPC's.
struct Step {
    bool fromClient;
    std::string bytes;
};

Step client(std::string bytes)
{
    return {true, std::move(bytes)};
}

Step server(std::string bytes)
{
    return {false, std::move(bytes)};
}

struct ConversationCase {
    const char *name;
    std::vector<Step> steps;
    bool refused;
    int openStreams;
    uint64_t held;
    bool acknowledged;
    // Streams the client reset before gRPC ended them.
    int clientResets = 0;
};

} // namespace

// Conversations as they pass, the client's side and gRPC's: the streams open, what the calls under
// way have sent, and the acknowledgement.
TEST(Http2FrameWatch, followsTheStreamsAndWhatTheirCallsHold)
{
    const std::string opening = preface + clientSettings + windowUpdate;
    const ConversationCase cases[] = {
        {"nothing yet", {}, false, 0, 0, false},
        {"part of the preface", {client(preface.substr(0, 10))}, false, 0, 0, false},
        {"an HTTP/1.1 request", {client("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")}, true, 0, 0, false},
        {"a preface damaged at its end", {client(preface.substr(0, 23) + "X")}, true, 0, 0, false},
        {"an acknowledgement", {client(opening + ack)}, false, 0, 0, true},
        {"a call under way", {client(opening + request(1, 100))}, false, 1, 100, false},
        {"a call answered", {client(opening + request(1, 100)), server(answer(1))}, false, 0, 0, false},
        {"a call reset by the client", {client(opening + request(1, 100) + frame(0x3, 0, 1, std::string(4, '\0')))},
         false, 0, 0, false, 1},
        {"a call reset by the client once answered",
         {client(opening + request(1, 100)), server(answer(1)), client(frame(0x3, 0, 1, std::string(4, '\0')))}, false, 0,
         0, false, 0},
        {"a call reset by gRPC", {client(opening + request(3, 100)), server(frame(0x3, 0, 3, std::string(4, '\0')))},
         false, 0, 0, false},
        // gRPC's headers before its message end nothing; only its trailers do.
        {"an answer's headers", {client(opening + request(1)), server(frame(0x1, 0x4, 1, "\x88"))}, false, 1, 5, false},
        {"the allowed streams", {client(opening + ack + requests(16))}, false, 16, 16 * 5, true},
        {"one stream more", {client(opening + ack + requests(17))}, true, 16, 16 * 5, true},
        {"one stream more before any acknowledgement", {client(opening + requests(17))}, true, 16, 16 * 5, false},
        {"a stream more once one is answered",
         {client(opening + requests(16)), server(answer(5)), client(requests(1, 33))}, false, 16, 16 * 5, false},
        // What reaches gRPC after its trailers is dropped there: it holds nothing for it.
        {"data after gRPC ended the stream", {client(opening + request(1)), server(answer(1)), client(frame(0x0, 0, 1, "abc"))},
         false, 0, 0, false},
        // Headers on a stream already open are its trailers; on a stream never opened, gRPC's to refuse.
        {"a client's trailers", {client(opening + request(1) + frame(0x1, 0x5, 1, "\xbe"))}, false, 1, 5, false},
        {"headers on the connection's own stream", {client(opening + frame(0x1, 0x4, 0, "\x83"))}, true, 0, 0, false},
        {"headers on a stream of the server's", {client(opening + frame(0x1, 0x4, 2, "\x83"))}, true, 0, 0, false},
        // A message is counted at its frame's head, before its bytes pass.
        {"a message on its way", {client(opening + request(1, 4 * 1024 * 1024).substr(0, 200))}, false, 1,
         4 * 1024 * 1024, false},
        // Frames are walked by their lengths: what a payload holds is never taken for a frame.
        {"an acknowledgement inside a payload", {client(opening + frame(0x6, 0, 0, ack.substr(0, 8)))}, false, 0, 0, false},
        {"headers inside a message", {client(opening + request(1, 0) + frame(0x0, 0, 1, requests(17, 3)))}, false, 1,
         requests(17, 3).size(), false},
        // gRPC answers pings and settings: a client may have only so many unanswered.
        {"pings unanswered, to the limit", {client(opening + repeated(ping, 16))}, false, 0, 0, false},
        {"one ping more", {client(opening + repeated(ping, 17))}, true, 0, 0, false},
        {"pings answered as they come",
         {client(opening + repeated(ping, 16)), server(repeated(pingAnswer, 16)), client(repeated(ping, 16))}, false, 0, 0, false},
        {"answers to the server's own pings", {client(opening + repeated(pingAnswer, 100))}, false, 0, 0, false},
        {"settings again and again", {client(opening + repeated(clientSettings, 16))}, true, 0, 0, false},
        {"settings answered as they come",
         {client(opening + repeated(clientSettings, 15)), server(repeated(ack, 15)), client(repeated(clientSettings, 15))},
         false, 0, 0, false},
        {"gRPC's frames in pieces",
         {client(opening + request(1)), server(answer(1).substr(0, 11)), server(answer(1).substr(11))}, false, 0, 0, false},
    };
    for (const ConversationCase &c : cases) {
        SCOPED_TRACE(c.name);
        Http2FrameWatch watch(maxStreams);
        const char *refused = nullptr;
        for (const Step &step : c.steps) {
            if (step.fromClient)
                refused = watch.fromClient(step.bytes);
            else
                watch.fromServer(step.bytes);
        }
        EXPECT_EQ(refused != nullptr, c.refused) << (refused ? refused : "");
        EXPECT_EQ(watch.openStreams(), c.openStreams);
        EXPECT_EQ(watch.held(), c.held);
        EXPECT_EQ(watch.acknowledged(), c.acknowledged);
        EXPECT_EQ(watch.clientResets(), c.clientResets);
    }
}

// Damaged conversations, read whole and as they come in pieces: the same verdict and figures
// either way, a client refused stays refused whatever it sends next, nothing is read outside the
// bytes given (the sanitizer pass), and the streams open never pass the limit.
TEST(Http2FrameWatch, damagedConversationsAreReadTheSameWholeAndInPieces)
{
    const QByteArray fromClient = QByteArray::fromStdString(preface + clientSettings + windowUpdate + requests(3) + ack
                                                            + requests(2, 7) + frame(0x3, 0, 3, std::string(4, '\0'))
                                                            + repeated(ping, 3));
    const QByteArray fromServer = QByteArray::fromStdString(frame(0x4, 0, 0) + frame(0x4, 1, 0) + answer(1) + pingAnswer + answer(5));
    ByteMutator mutator(20261218, {QByteArray::fromStdString(ack), QByteArray::fromStdString(request(9)),
                                   QByteArray("\xff\xff\xff"), QByteArray::fromStdString(preface),
                                   QByteArray::fromStdString(answer(7)), QByteArray::fromStdString(requests(17, 11)),
                                   QByteArray::fromStdString(repeated(ping, 9)), QByteArray::fromStdString(pingAnswer),
                                   QByteArray::fromStdString(frame(0x3, 0, 1, std::string(4, '\0')))});
    for (int round = 0; round < 20000; ++round) {
        const std::string sent = mutator.mutate(fromClient).toStdString();
        const std::string answered = mutator.mutate(fromServer).toStdString();
        Http2FrameWatch whole(maxStreams);
        const bool refusedWhole = whole.fromClient(sent) != nullptr;
        whole.fromServer(answered);

        Http2FrameWatch pieces(maxStreams);
        bool refused = false;
        for (const QByteArray &piece : mutator.pieces(QByteArray::fromStdString(sent), 40)) {
            const bool now = pieces.fromClient(piece.toStdString()) != nullptr;
            ASSERT_FALSE(refused && !now) << "round " << round;
            refused = now;
            ASSERT_LE(pieces.openStreams(), maxStreams);
        }
        for (const QByteArray &piece : mutator.pieces(QByteArray::fromStdString(answered), 40))
            pieces.fromServer(piece.toStdString());
        ASSERT_EQ(refused, refusedWhole) << "round " << round;
        ASSERT_EQ(pieces.openStreams(), whole.openStreams()) << "round " << round;
        ASSERT_EQ(pieces.held(), whole.held()) << "round " << round;
        ASSERT_EQ(pieces.acknowledged(), whole.acknowledged()) << "round " << round;
        ASSERT_EQ(pieces.clientResets(), whole.clientResets()) << "round " << round;
    }
}
