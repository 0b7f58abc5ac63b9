/*
 * Hands out the bytes front to back in slices; past the end next() yields an empty part each time.
 */
#include "parts_body.h"

PartsBody::PartsBody(QByteArray bytes, qsizetype partBytes, std::optional<qint64> size)
    : m_bytes(std::move(bytes))
    , m_partBytes(partBytes)
    , m_size(size.value_or(m_bytes.size()))
{
}

QFuture<QByteArray> PartsBody::next()
{
    const QByteArray part = m_bytes.mid(m_at, m_partBytes);
    m_at += part.size();
    return QtFuture::makeReadyFuture(part);
}
