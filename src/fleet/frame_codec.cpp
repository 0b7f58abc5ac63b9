#include "fleet/frame_codec.h"

#include "core/json.h"
#include "core/json_reader.h"

#include <QtEndian>

namespace {

constexpr qsizetype headerSize = 4;
// A message wraps what it carries (a window's arguments, a peer's answer passed on) in a few
// levels of its own.
constexpr int depthLimit = JsonReader::maxDepth + 8;

} // namespace

FrameCodec::FrameCodec(qsizetype maxFrameSize)
    : m_maxFrameSize(maxFrameSize)
{
}

QByteArray FrameCodec::encode(const Json &message)
{
    const std::vector<std::uint8_t> body = Json::to_cbor(message);
    QByteArray frame(headerSize, Qt::Uninitialized);
    qToBigEndian<quint32>(static_cast<quint32>(body.size()), frame.data());
    frame.append(reinterpret_cast<const char *>(body.data()), static_cast<qsizetype>(body.size()));
    return frame;
}

std::vector<Json> FrameCodec::feed(const QByteArray &bytes)
{
    std::vector<Json> messages;
    if (failed())
        return messages;
    m_buffer.append(bytes);
    qsizetype offset = 0;
    while (m_buffer.size() - offset >= headerSize) {
        const qsizetype length = qFromBigEndian<quint32>(m_buffer.constData() + offset);
        if (length > m_maxFrameSize) {
            m_failure = QStringLiteral("frame of %1 bytes exceeds the limit of %2").arg(length).arg(m_maxFrameSize);
            break;
        }
        if (m_buffer.size() - offset - headerSize < length)
            break;
        // Another window's message, read within the limits of a text from outside: a frame of many
        // tiny values would take twenty times its size once read.
        JsonReader::Limits limits = JsonReader::textLimits(length);
        limits.depth = depthLimit;
        JsonReader::Reading reading = JsonReader::readCbor(QByteArrayView(m_buffer).sliced(offset + headerSize, length), limits);
        offset += headerSize + length;
        if (reading.value.is_discarded() || !reading.value.is_object()) {
            m_failure = QStringLiteral("a frame is not a CBOR map: ")
                + (reading.error.isEmpty() ? QStringLiteral("another value") : reading.error);
            break;
        }
        messages.push_back(std::move(reading.value));
    }
    m_buffer.remove(0, offset);
    if (failed())
        m_buffer.clear();
    return messages;
}
