// Streams of window messages, damaged a few thousand ways (cut, a frame's length changed, bytes
// inserted and dropped), fed to the frame codec in pieces as a socket hands them over. Seeded, so
// every run feeds the same streams. Each stream's messages come out whole and right up to the
// damage, which is then either waited out (a cut) or refused with its reason; a frame longer than
// the limit is refused as soon as its length is read, so a peer never makes the codec hold more
// than one frame's worth. The sanitizer pass runs this under AddressSanitizer and UBSan.
#include "core/json.h"
#include "fleet/frame_codec.h"

#include "support/byte_mutator.h"

#include <QList>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr qsizetype fuzzFrameLimit = 2048;
constexpr qsizetype frameHeaderSize = 4;

// Messages of the kinds the window link carries, one of them near the limit.
std::vector<Json> linkMessages()
{
    return {
        Json{{"kind", "hello"}, {"windowId", 40}, {"token", "2f1c9a0e7b6d4c3a"}},
        Json{{"kind", "call"},
             {"id", 7},
             {"channel", "window_fleet/channel"},
             {"method", "invokeMethod"},
             {"arguments", Json{{"targetId", 0}, {"args", Json::array({1, 2.5, "风景", nullptr, true})}}}},
        Json{{"kind", "reply"}, {"id", 7}, {"result", Json{{"ok", true}, {"size", Json::array({1024, 768})}}}},
        Json{{"kind", "reply"}, {"id", 8}, {"error", Json{{"code", "no_window"}, {"message", "window 60 is closed"}}}},
        Json{{"kind", "call"}, {"id", 9}, {"method", "setPrompt"}, {"arguments", std::string(1500, 'p')}},
        Json{{"kind", "call"}, {"id", -1}, {"arguments", Json::object()}},
    };
}

struct FramedStream {
    QByteArray bytes;
    std::vector<Json> messages;
    QList<qsizetype> starts; // where each frame's length field begins
};

FramedStream framedStream(ByteMutator &mutator)
{
    const std::vector<Json> all = linkMessages();
    FramedStream stream;
    for (qsizetype count = 2 + mutator.below(5); count > 0; --count) {
        const Json &message = all.at(static_cast<std::size_t>(mutator.below(static_cast<qsizetype>(all.size()))));
        stream.starts.append(stream.bytes.size());
        stream.bytes += FrameCodec::encode(message);
        stream.messages.push_back(message);
    }
    return stream;
}

struct Outcome {
    std::vector<Json> messages;
    QString failure;
};

// Feeds the pieces one after another; `refusedBy`, when not negative, is how many bytes must
// already have made the codec fail.
Outcome feedInPieces(const QList<QByteArray> &pieces, qsizetype refusedBy = -1)
{
    FrameCodec codec(fuzzFrameLimit);
    Outcome outcome;
    qsizetype fed = 0;
    for (const QByteArray &piece : pieces) {
        const bool failedBefore = codec.failed();
        std::vector<Json> messages = codec.feed(piece);
        fed += piece.size();
        if (failedBefore) {
            EXPECT_TRUE(messages.empty()) << "messages after the codec failed";
        }
        for (Json &message : messages) {
            EXPECT_TRUE(message.is_object());
            outcome.messages.push_back(std::move(message));
        }
        if (refusedBy >= 0 && fed >= refusedBy) {
            EXPECT_TRUE(codec.failed()) << "still reading after the length of an oversized frame, at " << fed;
        }
    }
    outcome.failure = codec.failure();
    EXPECT_EQ(codec.failed(), !outcome.failure.isEmpty());
    return outcome;
}

void expectFirstMessages(const Outcome &outcome, const FramedStream &stream, qsizetype count)
{
    ASSERT_GE(outcome.messages.size(), static_cast<std::size_t>(count));
    for (qsizetype i = 0; i < count; ++i)
        EXPECT_EQ(outcome.messages.at(i).dump(), stream.messages.at(i).dump()) << "message " << i;
}

enum class Damage { Cut, Length, Bytes };

void fuzzFrames(Damage damage, std::uint32_t seed, int rounds)
{
    QList<QByteArray> tokens = {QByteArray::fromHex("00000000"), QByteArray::fromHex("ffffffff"),
                                QByteArray::fromHex("00001001"), QByteArray::fromHex("a1"),
                                QByteArray::fromHex("bf"), QByteArray::fromHex("ff")};
    ByteMutator mutator(seed, tokens);
    for (int round = 0; round < rounds; ++round) {
        FramedStream stream = framedStream(mutator);
        const qsizetype frame = mutator.below(stream.starts.size());
        const qsizetype start = stream.starts.at(frame);
        const qsizetype length = qFromBigEndian<quint32>(stream.bytes.constData() + start);
        QByteArray bytes = stream.bytes;
        qsizetype declared = length;
        qsizetype refusedBy = -1;
        if (damage == Damage::Cut) {
            bytes.truncate(mutator.below(bytes.size()));
        } else if (damage == Damage::Length) {
            const qsizetype choices[] = {0, length - 1, length + 1, length - 1 - mutator.below(length),
                                         length + 1 + mutator.below(fuzzFrameLimit - length), fuzzFrameLimit,
                                         fuzzFrameLimit + 1, 0xffffffff, mutator.below(0x7fffffff)};
            declared = choices[mutator.below(std::size(choices))];
            if (declared == length)
                declared = length + 1;
            qToBigEndian<quint32>(static_cast<quint32>(declared), bytes.data() + start);
            if (declared > fuzzFrameLimit)
                refusedBy = start + frameHeaderSize;
        } else {
            const QByteArray damaged = mutator.mutate(bytes.mid(start));
            bytes = bytes.left(start) + damaged;
        }
        SCOPED_TRACE("seed " + std::to_string(seed) + ", round " + std::to_string(round) + ", frame "
                     + std::to_string(frame) + ": " + ByteMutator::shown(bytes));

        const Outcome whole = feedInPieces({bytes}, refusedBy);
        const Outcome pieces = feedInPieces(mutator.pieces(bytes, 1 + mutator.below(128)), refusedBy);
        // However the stream is cut into reads, it means the same.
        ASSERT_EQ(pieces.messages.size(), whole.messages.size());
        for (std::size_t i = 0; i < whole.messages.size(); ++i)
            EXPECT_EQ(pieces.messages.at(i).dump(), whole.messages.at(i).dump());
        EXPECT_EQ(pieces.failure, whole.failure);

        if (damage == Damage::Cut) {
            // Every frame the cut leaves whole is read; the rest is waited for.
            qsizetype complete = 0;
            while (complete < stream.starts.size()
                   && (complete + 1 == stream.starts.size() ? stream.bytes.size() : stream.starts.at(complete + 1))
                       <= bytes.size())
                ++complete;
            EXPECT_TRUE(whole.failure.isEmpty()) << whole.failure.toStdString();
            EXPECT_EQ(whole.messages.size(), static_cast<std::size_t>(complete));
            expectFirstMessages(whole, stream, complete);
        } else if (damage == Damage::Length) {
            const qsizetype available = bytes.size() - start - frameHeaderSize;
            expectFirstMessages(whole, stream, frame);
            EXPECT_EQ(whole.messages.size(), static_cast<std::size_t>(frame));
            if (declared > fuzzFrameLimit) {
                EXPECT_TRUE(whole.failure.contains(QLatin1String("exceeds"))) << whole.failure.toStdString();
            } else if (declared <= available) {
                // Part of a message, or a message and more: neither is one CBOR map.
                EXPECT_TRUE(whole.failure.contains(QLatin1String("not a CBOR map"))) << whole.failure.toStdString();
            } else {
                EXPECT_TRUE(whole.failure.isEmpty()) << "a frame still arriving: " << whole.failure.toStdString();
            }
        } else {
            // Up to the damaged frame, the stream is read as sent.
            expectFirstMessages(whole, stream, frame);
        }
        if (testing::Test::HasFailure())
            return;
    }
}

} // namespace

TEST(FrameCodecFuzz, cutStreams_giveTheirWholeFramesAndWaitForTheRest)
{
    fuzzFrames(Damage::Cut, 71, 1000);
}

TEST(FrameCodecFuzz, changedLengths_areRefusedWithTheirReason_oversizedOnesAsSoonAsRead)
{
    fuzzFrames(Damage::Length, 72, 2000);
}

TEST(FrameCodecFuzz, insertedAndDroppedBytes_neverHarmTheFramesBeforeThem)
{
    fuzzFrames(Damage::Bytes, 73, 2000);
}
