/*
 * Maps a time-out phase to the text that reports it.
 */
#include "net/reply_timeouts.h"

QString ReplyTimeouts::phaseName(Phase phase)
{
    switch (phase) {
    case Phase::connect:
        return QStringLiteral("connect time-out");
    case Phase::send:
        return QStringLiteral("send time-out");
    case Phase::receive:
        return QStringLiteral("receive time-out");
    case Phase::overall:
        return QStringLiteral("overall time-out");
    // No default case, so compilers can warn when a new phase lacks a name; none gives a null
    // string.
    case Phase::none:
        break;
    }
    return {};
}
