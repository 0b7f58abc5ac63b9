/*
 * Judges the start of a connection from all the bytes received so far, and builds the settings
 * frame whose acknowledgement it looks for. Reading keeps no state between calls: each call scans
 * again from the preface, so the caller must pass the whole beginning every time, not just the
 * newest bytes.
 */
#include "photoshop/http2_opening.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr size_t frameHeadSize = 9;
constexpr unsigned char headersType = 0x1;
constexpr unsigned char settingsType = 0x4;
constexpr unsigned char ackFlag = 0x1;
constexpr uint16_t maxConcurrentStreamsSetting = 0x3;

// A plain char may be signed: without the cast a byte of 0x80 or more would spoil the lengths put
// together from it.
unsigned byteAt(std::string_view bytes, size_t at)
{
    return static_cast<unsigned char>(bytes[at]);
}

void putBigEndian(std::string &out, uint32_t value, int bytes)
{
    for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((value >> shift) & 0xff));
}

} // namespace

Http2Opening::Reading Http2Opening::read(std::string_view sent, int maxStreams)
{
    // Only what has arrived is compared, so a partial or empty preface is incomplete, not refused.
    const size_t prefaceSeen = std::min(sent.size(), preface.size());
    if (sent.substr(0, prefaceSeen) != preface.substr(0, prefaceSeen))
        return {Verdict::refused, "it is not an HTTP/2 client"};
    bool acknowledged = false;
    int streams = 0;
    // A frame's length is at most 2^24 - 1, so `at` never wraps.
    for (size_t at = preface.size(); at + frameHeadSize <= sent.size();) {
        const size_t length = (byteAt(sent, at) << 16) | (byteAt(sent, at + 1) << 8) | byteAt(sent, at + 2);
        const unsigned type = byteAt(sent, at + 3);
        const unsigned flags = byteAt(sent, at + 4);
        if (type == settingsType && (flags & ackFlag) != 0) {
            if (length != 0)
                return {Verdict::refused, "its acknowledgement of the settings carries a payload"};
            acknowledged = true;
        }
        // Each HEADERS frame is counted as a new stream, before the acknowledgement and after it:
        // the server has answered none of them yet, so none can have ended.
        if (type == headersType && ++streams > maxStreams)
            return {Verdict::refused, acknowledged ? "it opened more streams than it acknowledged"
                                                   : "it opened more streams than allowed before acknowledging the settings"};
        // This may land past the end when a payload is still on its way; the loop then stops, its
        // head already counted.
        at += frameHeadSize + length;
    }
    // Answered only after every whole head is scanned, so too many streams behind an
    // acknowledgement still refuse the client.
    if (acknowledged)
        return {Verdict::acknowledged, ""};
    return {};
}

std::string Http2Opening::settingsFrame(int maxStreams)
{
    std::string frame;
    // The payload is 6 bytes, a 2-byte setting id and a 4-byte value. For 16 streams the frame is
    // 00 00 06, 04, 00, 00 00 00 00, then 00 03, 00 00 00 10.
    putBigEndian(frame, 6, 3);
    frame.push_back(static_cast<char>(settingsType));
    frame.push_back(0);
    putBigEndian(frame, 0, 4);
    putBigEndian(frame, maxConcurrentStreamsSetting, 2);
    putBigEndian(frame, static_cast<uint32_t>(std::max(maxStreams, 0)), 4);
    return frame;
}
