/*
 * Shifts every position by the device's place at construction, so a reader sees offsets from 0,
 * and flags reads that come back short.
 */
#include "picture/end_watch_device.h"

#include <algorithm>

EndWatchDevice::EndWatchDevice(QIODevice *device)
    : m_device(device)
    , m_start(device->pos())
{
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

bool EndWatchDevice::isSequential() const
{
    return false;
}

qint64 EndWatchDevice::size() const
{
    return std::max<qint64>(0, m_device->size() - m_start);
}

bool EndWatchDevice::seek(qint64 pos)
{
    // With m_start 100, a seek to 20 puts the device at 120.
    return QIODevice::seek(pos) && m_device->seek(m_start + pos);
}

qint64 EndWatchDevice::readData(char *data, qint64 maxSize)
{
    const qint64 got = m_device->read(data, maxSize);
    // A failed read's -1 counts as running out too.
    if (got < maxSize)
        m_ranOut = true;
    return got;
}

qint64 EndWatchDevice::writeData(const char *, qint64)
{
    return -1;
}
