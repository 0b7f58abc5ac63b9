/*
 * Cuts the bytes of each direction into frame heads and keeps counts of open streams, held data
 * and unanswered frames from them. Both directions go through walk, each with its own Walk, so a
 * head or a payload may be split between calls at any point. A client's head can refuse the
 * connection; a server's head only ends streams and lowers the unanswered counts. Both change the
 * same members without a lock, so calls must not overlap, and each direction's bytes must come
 * without gaps.
 */
#include "photoshop/http2_frame_watch.h"

#include <algorithm>

namespace {

constexpr uint8_t dataFrame = 0x0;
constexpr uint8_t headersFrame = 0x1;
constexpr uint8_t resetFrame = 0x3;
constexpr uint8_t settingsFrame = 0x4;
constexpr uint8_t pingFrame = 0x6;
constexpr uint8_t endStream = 0x1;
constexpr uint8_t acknowledgement = 0x1;

} // namespace

Http2FrameWatch::Http2FrameWatch(int maxStreams)
    : m_maxStreams(std::max(maxStreams, 0))
{
}

template <typename OnHead>
void Http2FrameWatch::walk(Walk &walk, std::string_view bytes, OnHead onHead)
{
    while (!bytes.empty()) {
        // The last head's payload is stepped over first; what reaches past these bytes stays in
        // payloadLeft for the next call.
        if (walk.payloadLeft > 0) {
            const size_t skipped = size_t(std::min<uint64_t>(walk.payloadLeft, bytes.size()));
            walk.payloadLeft -= skipped;
            bytes.remove_prefix(skipped);
            continue;
        }
        // With 4 bytes of a head kept from the last call, at most 5 more are taken; an incomplete
        // head waits in walk.head.
        const size_t taken = std::min(sizeof(walk.head) - walk.headGot, bytes.size());
        std::copy_n(bytes.data(), taken, walk.head + walk.headGot);
        walk.headGot += taken;
        bytes.remove_prefix(taken);
        if (walk.headGot < sizeof(walk.head))
            break;
        walk.headGot = 0;
        const unsigned char *h = walk.head;
        // The length has 24 bits: 00 01 02 is 258. The mask drops the reserved top bit, so 80 00
        // 00 05 is stream 5.
        const Head head{uint32_t(h[0]) << 16 | uint32_t(h[1]) << 8 | h[2], h[3], h[4],
                        (uint32_t(h[5] & 0x7f) << 24) | uint32_t(h[6]) << 16 | uint32_t(h[7]) << 8 | h[8]};
        walk.payloadLeft = head.length;
        if (!onHead(head))
            return;
    }
}

const char *Http2FrameWatch::fromClient(std::string_view bytes)
{
    if (m_refused)
        return m_refused;
    // The preface may come in pieces too: only the part that has arrived is compared, and the
    // frames start right after it.
    if (m_prefaceGot < preface.size()) {
        const size_t taken = std::min(preface.size() - m_prefaceGot, bytes.size());
        if (bytes.substr(0, taken) != preface.substr(m_prefaceGot, taken))
            return m_refused = "it did not open as an HTTP/2 client";
        m_prefaceGot += taken;
        bytes.remove_prefix(taken);
    }
    walk(m_client, bytes, [this](const Head &head) { return (m_refused = clientHead(head)) == nullptr; });
    return m_refused;
}

void Http2FrameWatch::fromServer(std::string_view bytes)
{
    walk(m_server, bytes, [this](const Head &head) {
        serverHead(head);
        return true;
    });
}

const char *Http2FrameWatch::clientHead(const Head &head)
{
    switch (head.type) {
    case headersFrame:
        // A stream of the server's, or the connection's own, is no request.
        if (head.stream == 0 || head.stream % 2 == 0)
            return "it sent headers on a stream a client cannot open";
        // Headers on a stream opened before are its trailers (or an error gRPC answers).
        if (head.stream <= m_lastOpened)
            return nullptr;
        // A client's stream ids only rise, so the highest one still tells trailers from a new
        // stream once the stream has left m_open.
        m_lastOpened = head.stream;
        // Checked before the stream is added: with a limit of 16 the 17th is refused, and m_open
        // never outgrows the limit.
        if (int(m_open.size()) >= m_maxStreams)
            return "it opened more streams than the server allows";
        m_open.push_back({head.stream, 0});
        return nullptr;
    case dataFrame: {
        const auto open = std::find_if(m_open.begin(), m_open.end(), [&](const Stream &s) { return s.id == head.stream; });
        // Data on a stream gRPC has ended is dropped there, and counted against nothing.
        if (open != m_open.end()) {
            open->held += head.length;
            m_held += head.length;
        }
        return nullptr;
    }
    case resetFrame:
        // A reset of a stream that has already ended, or a second reset of the same one, counts
        // nothing.
        if (end(head.stream))
            ++m_clientResets;
        return nullptr;
    case settingsFrame:
        if (head.flags & acknowledgement)
            m_acknowledged = true;
        else if (++m_unansweredSettings > maxUnanswered)
            return "it sent its settings again and again without taking the answers";
        return nullptr;
    case pingFrame:
        // The client's own answers to pings are not counted. Sixteen pings may wait; the 17th is
        // refused.
        if (!(head.flags & acknowledgement) && ++m_unansweredPings > maxUnanswered)
            return "it pinged again and again without taking the answers";
        return nullptr;
    default:
        return nullptr;
    }
}

void Http2FrameWatch::serverHead(const Head &head)
{
    // Headers without END_STREAM begin an answer and leave the stream open.
    if ((head.type == headersFrame && (head.flags & endStream)) || head.type == resetFrame)
        end(head.stream);
    else if (head.type == pingFrame && (head.flags & acknowledgement))
        m_unansweredPings = std::max(m_unansweredPings - 1, 0);
    else if (head.type == settingsFrame && (head.flags & acknowledgement))
        m_unansweredSettings = std::max(m_unansweredSettings - 1, 0);
}

bool Http2FrameWatch::end(uint32_t stream)
{
    const auto open = std::find_if(m_open.begin(), m_open.end(), [&](const Stream &s) { return s.id == stream; });
    if (open == m_open.end())
        return false;
    // m_held stays the sum of what the streams in m_open hold, so the stream's share goes before
    // erase invalidates the iterator.
    m_held -= open->held;
    m_open.erase(open);
    return true;
}
