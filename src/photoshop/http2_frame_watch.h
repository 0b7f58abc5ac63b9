#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

// Follows one HTTP/2 connection between a client and gRPC from the frames' 9-byte heads alone,
// as its bytes pass in both directions: the streams the client has open, what it has sent on them,
// and whether it has acknowledged the server's settings. The payloads are never read: the frames
// are gRPC's to read.
//
// A stream counts as open from the client's HEADERS until gRPC ends it (the END_STREAM of its
// trailers, or a reset) or the client resets it. gRPC's bytes are seen here before the client's
// answer to them can be, so a client that keeps to the streams the server allows never has more
// open here than it has itself.
//
// gRPC answers each of a client's pings and settings. A client that sends them in heaps and does
// not take the answers has gRPC queue them, some 360 bytes each (a million pings held 360 MB): a
// client may have only a few of them unanswered.
class Http2FrameWatch {
public:
    // The bytes a client must send before anything else (RFC 9113, 3.4).
    static constexpr std::string_view preface = "PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n";

    // `maxStreams`: the streams the server announces, which a client may have open at once, from
    // its first byte (the server allows no more before the client has its settings either).
    explicit Http2FrameWatch(int maxStreams);

    // The pings, and the settings, a client may have sent that gRPC has not answered yet. A
    // client pings to learn its round trip and to keep the connection; one ping at a time does.
    static constexpr int maxUnanswered = 16;

    // The client's next bytes, in order. Null while nothing is wrong; else why the connection must
    // end, the same for whatever comes after.
    const char *fromClient(std::string_view bytes);
    // gRPC's next bytes to the client, in order.
    void fromServer(std::string_view bytes);

    bool acknowledged() const { return m_acknowledged; }
    int openStreams() const { return int(m_open.size()); }
    // The streams the client has reset before gRPC ended them, since the connection began. gRPC
    // 1.51 takes each such call on as if it were still wanted, with nothing on the wire to say when
    // it is done: a client resetting its requests at once had it queue them without end (half a
    // million in 4 s, 4 GB), the streams it allows never running out.
    int clientResets() const { return m_clientResets; }
    // The DATA the client has sent on its open streams, counted in full from each frame's head:
    // what gRPC holds for the calls under way, whole or not.
    uint64_t held() const { return m_held; }

private:
    struct Head {
        uint32_t length;
        uint8_t type;
        uint8_t flags;
        uint32_t stream;
    };
    // Where one direction's walk stands: inside a head, or inside a payload.
    struct Walk {
        unsigned char head[9];
        size_t headGot = 0;
        uint64_t payloadLeft = 0;
    };
    struct Stream {
        uint32_t id;
        uint64_t held;
    };

    template <typename OnHead>
    // Hands each whole head to `onHead` until it answers false.
    static void walk(Walk &walk, std::string_view bytes, OnHead onHead);
    const char *clientHead(const Head &head);
    void serverHead(const Head &head);
    // Whether the stream was open.
    bool end(uint32_t stream);

    const int m_maxStreams;
    size_t m_prefaceGot = 0;
    Walk m_client;
    Walk m_server;
    const char *m_refused = nullptr;
    bool m_acknowledged = false;
    uint32_t m_lastOpened = 0;
    int m_unansweredPings = 0;
    int m_clientResets = 0;
    int m_unansweredSettings = 0;
    std::vector<Stream> m_open;
    uint64_t m_held = 0;
};
