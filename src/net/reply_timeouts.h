#pragma once

#include <QString>

// The time-outs of one exchange, each counted on the window's timer service:
//   connect  from the start until the connection carries the request (DNS, proxy and tunnel
//            included);
//   send     the longest pause while the request is written;
//   receive  the longest pause while waiting for and reading the answer: from the request sent
//            to the first answer byte, then between answer pieces;
//   overall  the whole exchange, from the start to the answer's last byte. The others count
//            pauses, so a peer that drips its answer a byte at a time outlasts them all.
// A value of 0 switches a time-out off.
class ReplyTimeouts {
public:
    enum class Phase { none, connect, send, receive, overall };

    static QString phaseName(Phase phase);
};
