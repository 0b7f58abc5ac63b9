/*
 * Carries byte counts between a reader and an owner as signals; grants and asks only rise, so a
 * repeated or smaller figure emits nothing.
 */
#include "core/body_room.h"

#include <utility>

BodyRoom::BodyRoom(qint64 granted)
    : m_granted(granted)
{
}

void BodyRoom::grant(qint64 bytes)
{
    if (bytes <= m_granted)
        return;
    m_granted = bytes;
    emit grown();
}

void BodyRoom::ask(qint64 bytes)
{
    if (bytes <= m_asked || bytes <= m_granted)
        return;
    m_asked = bytes;
    emit askedFor(bytes);
}

void BodyRoom::arrived(qint64 bytes)
{
    emit moved(bytes);
}

void BodyRoom::withdraw()
{
    // The flag is set before the signal, so a slot that calls withdraw() again returns at once.
    if (std::exchange(m_withdrawn, true))
        return;
    emit withdrawing();
}

#include "moc_body_room.cpp"
