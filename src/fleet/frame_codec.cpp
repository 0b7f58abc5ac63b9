#include "fleet/frame_codec.h"

#include "core/json.h"

#include <QtEndian>

namespace {

constexpr qsizetype headerSize = 4;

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
        const auto *begin = reinterpret_cast<const std::uint8_t *>(m_buffer.constData() + offset + headerSize);
        Json message = Json::from_cbor(begin, begin + length, true, false);
        offset += headerSize + length;
        if (message.is_discarded() || !message.is_object()) {
            m_failure = QStringLiteral("a frame is not a CBOR map");
            break;
        }
        messages.push_back(std::move(message));
    }
    m_buffer.remove(0, offset);
    if (failed())
        m_buffer.clear();
    return messages;
}
