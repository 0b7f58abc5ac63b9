#pragma once

#include "net/streamed_body.h"

#include <QByteArray>

#include <optional>

// A request body given in parts of `partBytes`, each ready at once, for tests and benchmarks that
// send through the client's path for bodies made while they are sent. `size` may be told wrong.
class PartsBody : public StreamedBody {
public:
    explicit PartsBody(QByteArray bytes, qsizetype partBytes = 64 << 10, std::optional<qint64> size = std::nullopt);

    qint64 size() const override { return m_size; }
    QFuture<QByteArray> next() override;

private:
    QByteArray m_bytes;
    qsizetype m_partBytes;
    qint64 m_size;
    qsizetype m_at = 0;
};
