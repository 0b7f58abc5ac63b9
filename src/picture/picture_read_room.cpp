/*
 * Shares out a byte budget among picture reads, in the order they ask. claim() takes a ticket and
 * blocks until its turn has come and its bytes fit; the Claim's destructor returns them through
 * giveBack(), which wakes the waiters. A mutex guards each room's counts, while the replacement
 * room and the quit flag are atomics outside it. A closed room never reopens.
 */
#include "picture/picture_read_room.h"

#include "picture/picture_limits.h"

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <utility>

namespace {

std::atomic<PictureReadRoom *> replacement = nullptr;

PictureReadRoom &programRoom()
{
    static PictureReadRoom room(PictureReadRoom::programBytes(), PictureReadRoom::tileBytes);
    return room;
}

std::atomic<bool> quitting = false;

} // namespace

void PictureReadRoom::followTheQuit()
{
    static const bool followed = [] {
        QCoreApplication *application = QCoreApplication::instance();
        if (!application)
            return false;
        QObject::connect(application, &QCoreApplication::aboutToQuit, application, [] {
            quitting.store(true, std::memory_order_relaxed);
            PictureReadRoom::shared().close();
        });
        return true;
    }();
    Q_UNUSED(followed);
}

qint64 PictureReadRoom::programBytes()
{
    return 2 * 3 * PictureLimits::decodeLimitBytes();
}

PictureReadRoom::PictureReadRoom(qint64 bytes, qint64 freeBytes)
    : m_bytes(bytes)
    , m_freeBytes(freeBytes)
{
}

bool PictureReadRoom::programQuits()
{
    return quitting.load(std::memory_order_relaxed);
}

PictureReadRoom &PictureReadRoom::shared()
{
    followTheQuit();
    PictureReadRoom *room = replacement.load();
    return room ? *room : programRoom();
}

void PictureReadRoom::replaceForTests(PictureReadRoom *room)
{
    replacement.store(room);
}

PictureReadRoom::Claim PictureReadRoom::claim(qint64 bytes)
{
    if (bytes <= m_freeBytes)
        return Claim(nullptr, 0, true);
    // Without the cap a read larger than the room would wait for ever; the Claim keeps the capped
    // figure, so giveBack() subtracts exactly what was added.
    bytes = std::min(bytes, m_bytes);
    std::unique_lock lock(m_mutex);
    const quint64 ticket = m_nextTicket++;
    ++m_waiting;
    // In a room of 1000 holding 600, a ticket asking 500 waits, and so does the next asking 300,
    // though it would fit.
    m_changed.wait(lock, [&] { return m_closed || (ticket == m_serving && m_held + bytes <= m_bytes); });
    --m_waiting;
    if (m_closed)
        return Claim(nullptr, 0, false);
    ++m_serving;
    m_held += bytes;
    lock.unlock();
    // The next in line may fit beside this one.
    m_changed.notify_all();
    return Claim(this, bytes, true);
}

int PictureReadRoom::waiting() const
{
    const std::lock_guard lock(m_mutex);
    return m_waiting;
}

void PictureReadRoom::close()
{
    {
        const std::lock_guard lock(m_mutex);
        m_closed = true;
    }
    m_changed.notify_all();
}

void PictureReadRoom::giveBack(qint64 bytes)
{
    {
        const std::lock_guard lock(m_mutex);
        m_held -= bytes;
    }
    // All are woken: only the ticket being served can go on, and notify_one() might pick another.
    m_changed.notify_all();
}

PictureReadRoom::Claim::Claim(PictureReadRoom *room, qint64 bytes, bool granted)
    : m_room(room)
    , m_bytes(bytes)
    , m_granted(granted)
{
}

// The emptied claim has no room, so the share is given back once.
PictureReadRoom::Claim::Claim(Claim &&other) noexcept
    : m_room(std::exchange(other.m_room, nullptr))
    , m_bytes(std::exchange(other.m_bytes, 0))
    , m_granted(other.m_granted)
{
}

PictureReadRoom::Claim::~Claim()
{
    if (m_room)
        m_room->giveBack(m_bytes);
}
