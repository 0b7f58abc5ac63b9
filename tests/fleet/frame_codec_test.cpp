/*
 * Sends messages through the encoder and the decoder and checks what comes back, in whole frames,
 * one byte at a time, and damaged. Messages are compared by their dumped text, so key order and
 * the difference between 1 and 1.0 count as well as the values. Refused input must leave the codec
 * failed for good, not ready for the next frame.
 */
#include "core/json.h"
#include "fleet/frame_codec.h"

#include <QtEndian>

#include <gtest/gtest.h>

TEST(FrameCodec, roundTrip_keepsKindsOfNumbersKeyOrderAndNull)
{
    Json message = Json::parse(R"({"z":1,"a":1.0,"m":{"y":null,"b":[true,"text",-3,2.5]}})");
    FrameCodec codec(1024);
    const std::vector<Json> decoded = codec.feed(FrameCodec::encode(message));
    ASSERT_EQ(decoded.size(), 1u);
    EXPECT_EQ(decoded[0].dump(), R"({"z":1,"a":1.0,"m":{"y":null,"b":[true,"text",-3,2.5]}})");
    EXPECT_TRUE(decoded[0]["z"].is_number_integer());
    EXPECT_TRUE(decoded[0]["a"].is_number_float());
}

TEST(FrameCodec, framesSplitAcrossReads_areReassembledInOrder)
{
    const QByteArray stream = FrameCodec::encode(Json{{"n", 1}}) + FrameCodec::encode(Json{{"n", 2}});
    FrameCodec codec(1024);
    std::vector<Json> all;
    // One byte per read splits the four-byte length field as well as the bodies, so the codec has
    // to keep both between calls.
    for (char byte : stream) {
        for (Json &m : codec.feed(QByteArray(1, byte)))
            all.push_back(std::move(m));
    }
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0]["n"], 1);
    EXPECT_EQ(all[1]["n"], 2);
    EXPECT_FALSE(codec.failed());
}

TEST(FrameCodec, badFrames_failAndStopDecoding)
{
    struct Case {
        const char *name;
        QByteArray bytes;
        qsizetype maxFrame = 64;
    };
    // The size is given because the literal begins with zero bytes, at which a plain C string
    // would end. The length field says 2, and two 0xff bytes follow.
    QByteArray notCbor("\x00\x00\x00\x02\xff\xff", 6);
    const QByteArray notMap = FrameCodec::encode(Json::array({1, 2}));
    const QByteArray tooLarge = FrameCodec::encode(Json{{"text", std::string(200, 'x')}});
    // {"a": [{}, {}, ...]}: a byte of the frame for each empty map, some eighty once read.
    const int maps = 1100000;
    // CBOR for a map of one pair: key "a", then an array (0x9a) whose count takes four bytes, high
    // byte first. 1100000 is 0x0010c8e0, so 00 10 c8 e0 goes before that many 0xa0 bytes, each an
    // empty map.
    QByteArray tiny = QByteArray::fromHex("a161619a") + char(maps >> 24) + char(maps >> 16 & 0xff)
        + char(maps >> 8 & 0xff) + char(maps & 0xff) + QByteArray(maps, char(0xa0));
    tiny = QByteArray(4, '\0') + tiny;
    // The length leaves out its own four bytes: 8 + 1100000 = 1100008. That is below this case's
    // limit of 4194304, so the frame cannot be refused for its length.
    qToBigEndian<quint32>(quint32(tiny.size() - 4), tiny.data());
    for (const Case &c : {Case{"not cbor", notCbor}, Case{"not a map", notMap}, Case{"too large", tooLarge},
                          Case{"many tiny values", tiny, 4 << 20}}) {
        FrameCodec codec(c.maxFrame);
        EXPECT_TRUE(codec.feed(c.bytes).empty()) << c.name;
        EXPECT_TRUE(codec.failed()) << c.name;
        // A sound frame fed after the failure must give nothing, since the codec no longer knows
        // where a frame begins.
        EXPECT_TRUE(codec.feed(FrameCodec::encode(Json{{"n", 1}})).empty()) << c.name;
    }
}
