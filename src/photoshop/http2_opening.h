#pragma once

#include <string>
#include <string_view>

// What the first bytes a client sends on a new HTTP/2 connection say about it: whether it has
// acknowledged the server's settings yet, and whether it has opened more streams than the server
// allows (before the server has answered any, so none of them can have ended). Only the frames' 9-byte heads are read, never their payloads: the frames themselves are
// gRPC's to read once the connection is handed over.
class Http2Opening {
public:
    enum class Verdict {
        // Nothing wrong so far, and no acknowledgement yet.
        incomplete,
        // The client acknowledged the server's settings.
        acknowledged,
        // Not a client to hand to gRPC; `reason` says why.
        refused,
    };

    struct Reading {
        Verdict verdict = Verdict::incomplete;
        const char *reason = "";
    };

    // The bytes a client must send before anything else (RFC 9113, 3.4).
    static constexpr std::string_view preface = "PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n";

    // `sent`: what the client has sent so far, from its first byte. `maxStreams`: the streams the
    // server announces.
    static Reading read(std::string_view sent, int maxStreams);

    // The server's SETTINGS frame announcing `maxStreams` concurrent streams, the one setting a
    // client must have acknowledged before gRPC takes the connection.
    static std::string settingsFrame(int maxStreams);
};
