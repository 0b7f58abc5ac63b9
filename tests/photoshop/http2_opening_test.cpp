/*
 * Builds HTTP/2 client openings byte by byte and checks the verdict Http2Opening::read gives on
 * them. The small builders nest: frame makes single frames, requests strings them into calls, and
 * the cases join these after the preface. The table test reads each opening once, while the damage
 * test reads growing prefixes of one opening and compares the verdicts. The server's own settings
 * frame is compared with one built here by hand.
 */
#include "support/byte_mutator.h"

#include "photoshop/http2_opening.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Verdict = Http2Opening::Verdict;

// The cases spell out 16 and 17 streams as literals, the last count allowed and the first refused,
// so a change here must be carried into them.
constexpr int maxStreams = 16;

// Lays out the nine-byte head, high bytes first: 24 bits of payload length, type, flags, then the
// stream number, whose top bit is reserved and masked off by 0x7f. A 300-byte payload gives the
// length bytes 00 01 2c.
std::string frame(unsigned type, unsigned flags, uint32_t stream, const std::string &payload = {})
{
    std::string out;
    const size_t length = payload.size();
    out.push_back(char((length >> 16) & 0xff));
    out.push_back(char((length >> 8) & 0xff));
    out.push_back(char(length & 0xff));
    out.push_back(char(type));
    out.push_back(char(flags));
    out.push_back(char((stream >> 24) & 0x7f));
    out.push_back(char((stream >> 16) & 0xff));
    out.push_back(char((stream >> 8) & 0xff));
    out.push_back(char(stream & 0xff));
    return out + payload;
}

const std::string preface(Http2Opening::preface);
// The explicit length keeps the zero bytes; built from the bare literal, the string would end at
// the first one and be empty.
const std::string clientSettings = frame(0x4, 0, 0, std::string("\x00\x02\x00\x00\x00\x00", 6));
// The increment 0x000f0001 is 983041, which lifts the connection's default window of 65535 to
// 1048576 bytes.
const std::string windowUpdate = frame(0x8, 0, 0, std::string("\x00\x0f\x00\x01", 4));
const std::string ack = frame(0x4, 0x1, 0);

// Stream numbers go up by two because a client's streams are odd: requests(2, 7) opens 7 and 9.
// Each call's second frame ends the client's side, yet the call still counts towards the limit, as
// nothing here answers it.
std::string requests(int count, uint32_t firstStream = 1)
{
    std::string out;
    for (int i = 0; i < count; ++i) {
        out += frame(0x1, 0x4, firstStream + 2 * uint32_t(i), "\x83\x86\xc1\xc0\xbf\xbe");
        out += frame(0x0, 0x1, firstStream + 2 * uint32_t(i), std::string(5, '\0'));
    }
    return out;
}

struct OpeningCase {
    const char *name;
    std::string sent;
    Verdict verdict;
};

} // namespace

// What a client's first bytes say, as they come: the acknowledgement is looked for frame by frame,
// and the streams it opens are counted before the acknowledgement and after it.
TEST(Http2Opening, readsTheAcknowledgementAndCountsTheStreamsOfAClientsOpening)
{
    const OpeningCase cases[] = {
        {"nothing yet", "", Verdict::incomplete},
        {"part of the preface", preface.substr(0, 10), Verdict::incomplete},
        {"an HTTP/1.1 request", "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", Verdict::refused},
        {"a preface damaged at its end", preface.substr(0, 23) + "X", Verdict::refused},
        {"the preface and the client's settings", preface + clientSettings + windowUpdate, Verdict::incomplete},
        {"half of an acknowledgement's head", preface + clientSettings + ack.substr(0, 5), Verdict::incomplete},
        {"an acknowledgement", preface + clientSettings + windowUpdate + ack, Verdict::acknowledged},
        {"the allowed streams, then the acknowledgement", preface + clientSettings + requests(16) + ack,
         Verdict::acknowledged},
        {"the acknowledgement, then the allowed streams", preface + clientSettings + ack + requests(16),
         Verdict::acknowledged},
        {"one stream more before the acknowledgement", preface + clientSettings + requests(17), Verdict::refused},
        {"one stream more after the acknowledgement", preface + clientSettings + ack + requests(17), Verdict::refused},
        {"an acknowledgement with a payload", preface + clientSettings + frame(0x4, 0x1, 0, std::string(6, '\0')),
         Verdict::refused},
        // Frames are walked by their lengths: what a payload holds is never taken for a frame.
        {"an acknowledgement inside a payload", preface + clientSettings + frame(0x6, 0, 0, ack.substr(0, 8)),
         Verdict::incomplete},
        {"a payload still on its way", preface + clientSettings + frame(0x0, 0, 1, std::string(100, 'x')).substr(0, 50),
         Verdict::incomplete},
    };
    for (const OpeningCase &c : cases) {
        SCOPED_TRACE(c.name);
        const Http2Opening::Reading reading = Http2Opening::read(c.sent, maxStreams);
        EXPECT_EQ(reading.verdict, c.verdict);
        // A refusal must come with a reason, and any other verdict with none.
        EXPECT_EQ(std::string(reading.reason).empty(), c.verdict != Verdict::refused) << reading.reason;
    }
}

TEST(Http2Opening, theServersSettingsAnnounceItsStreams)
{
    // Setting 0x3 is the limit on concurrent streams, and its 32-bit value 0x10 is 16.
    EXPECT_EQ(Http2Opening::settingsFrame(16), frame(0x4, 0, 0, std::string("\x00\x03\x00\x00\x00\x10", 6)));
}

// Damaged openings, read whole and as they come in pieces: a client refused on what it has sent
// stays refused whatever it sends next, and nothing read outside the bytes given.
TEST(Http2Opening, damagedOpeningsAreReadConsistentlyAsTheyCome)
{
    // Undamaged, this opens five streams, three before the acknowledgement and two after, well
    // within the limit.
    const QByteArray valid = QByteArray::fromStdString(preface + clientSettings + windowUpdate + requests(3) + ack + requests(2, 7));
    ByteMutator mutator(20261218, {QByteArray::fromStdString(ack), QByteArray::fromStdString(requests(1)),
                                   QByteArray("\xff\xff\xff"), QByteArray::fromStdString(preface)});
    for (int round = 0; round < 20000; ++round) {
        const QByteArray damaged = mutator.mutate(valid);
        const std::string whole = damaged.toStdString();
        const Verdict atEnd = Http2Opening::read(whole, maxStreams).verdict;
        std::string sofar;
        bool refusedEarlier = false;
        for (const QByteArray &piece : mutator.pieces(damaged, 40)) {
            // Each read gets all bytes so far, not just the new piece.
            sofar += piece.toStdString();
            const Verdict now = Http2Opening::read(sofar, maxStreams).verdict;
            // Only a refusal is final: an acknowledged opening may still turn into a refused one
            // when later bytes open a seventeenth stream.
            ASSERT_FALSE(refusedEarlier && now != Verdict::refused)
                << "round " << round << ": " << ByteMutator::shown(damaged);
            refusedEarlier = now == Verdict::refused;
        }
        ASSERT_EQ(Http2Opening::read(sofar, maxStreams).verdict, atEnd);
    }
}
