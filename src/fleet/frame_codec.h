#pragma once

#include "core/json_fwd.h"

#include <QByteArray>
#include <QString>

#include <vector>

// The framing of the window connections: a 4-byte big-endian length, then the message as CBOR,
// which keeps what the method codec carries apart (integers and reals, key order, null).
class FrameCodec {
public:
    explicit FrameCodec(qsizetype maxFrameSize);

    static QByteArray encode(const Json &message);

    // A peer that has not proven itself gets a small limit, so it cannot make us buffer much.
    void setMaxFrameSize(qsizetype maxFrameSize) { m_maxFrameSize = maxFrameSize; }

    // Adds received bytes and answers the messages they complete. After a frame that is too
    // large or not a CBOR map, failed() is true and nothing more is decoded.
    std::vector<Json> feed(const QByteArray &bytes);

    bool failed() const { return !m_failure.isEmpty(); }
    const QString &failure() const { return m_failure; }

private:
    QByteArray m_buffer;
    qsizetype m_maxFrameSize;
    QString m_failure;
};
