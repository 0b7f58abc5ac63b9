#include "picture/forward_reader.h"

#include <QIODevice>

#include <algorithm>

ForwardReader::ForwardReader(QIODevice *device)
    : m_device(device)
{
}

bool ForwardReader::byte(uchar &value)
{
    if (m_at == m_block.size() && ahead().isEmpty())
        return false;
    value = uchar(m_block.at(m_at++));
    ++m_walked;
    return true;
}

QByteArray ForwardReader::take(qsizetype size)
{
    const QByteArray taken = peek(size).toByteArray();
    m_at += taken.size();
    m_walked += taken.size();
    return taken;
}

QByteArrayView ForwardReader::peek(qsizetype size)
{
    size = std::min(size, blockBytes);
    if (m_block.size() - m_at < size) {
        // What is left of the block moves to the front, and the rest comes after it.
        m_block = m_block.mid(m_at) + m_device->read(blockBytes);
        m_at = 0;
    }
    return QByteArrayView(m_block).sliced(m_at, std::min(size, m_block.size() - m_at));
}

QByteArrayView ForwardReader::ahead()
{
    if (m_at == m_block.size()) {
        m_block = m_device->read(blockBytes);
        m_at = 0;
    }
    return QByteArrayView(m_block).sliced(m_at);
}

bool ForwardReader::skip(qint64 size)
{
    const qsizetype here = m_block.size() - m_at;
    if (size < 0)
        return false;
    if (size <= here) {
        m_at += qsizetype(size);
        m_walked += size;
        return true;
    }
    m_walked += here;
    m_block.clear();
    m_at = 0;
    // A seek on a file, a read on a device without one; fewer at the end.
    const qint64 skipped = m_device->skip(size - here);
    m_walked += std::max<qint64>(skipped, 0);
    return skipped == size - here;
}
