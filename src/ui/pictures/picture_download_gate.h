#pragma once

#include "core/turn_gate.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class BodyRoom;
class TimerHandle;

// Lets a window's picture downloads through: several at once, each server within its share, and
// within a bound on the memory their bodies take whatever a CDN sends.
//
// A download first takes one of its server's underWayPerServer turns and one of underWayAtOnce,
// kept until its body is decoded and let go, then one of its server's connectionsPerServer and one
// of connectionsAtOnce, kept while it runs. Its body may take smallBodyBytes (a style thumbnail's
// many times over); one that needs more reads nothing further until it gets one of largeAtOnce
// turns, which let it reach the download's own cap.
//
// A turn of a total given back goes to the waiting server that holds the fewest of it, so that a
// server asked late is not kept behind every download of one asked early. A download that
// received nothing for stallMs (no answer yet, a stalled body, or a wait for a large turn), or
// less than floorBytesPerSecond over a floorWindowMs (a server that drips its answer), is set
// aside: it gives its connection turns and its turn of underWayAtOnce to the next, and goes on
// within its own room and time-outs, still within its server's share. So is one still under way
// after a floorWindowMs, at any pace, while its server holds more than its part of either total
// and another server's downloads wait for it: a server sending just above the floor would
// otherwise hold the turns as long as a stalled one did before. So however many servers stall,
// drip or send slowly, the others' pictures start within a stall bound. At most
// asideAtOnce are set aside: past that the one set aside longest is cancelled (its room
// withdrawn), and its tile fails as a time-out would have, to be fetched again on its next load.
// The bodies so hold at most
//   (underWayAtOnce + asideAtOnce - largeAtOnce) x smallBodyBytes + largeAtOnce x the download cap,
// and the connections open number at most underWayAtOnce + asideAtOnce.
//
// A server is the address its downloads reach: scheme, IP address and port, a host name looked up
// as the connection's own lookup finds it (the first address). Names of one address, and an
// address written in several ways, share one server's share.
class PictureDownloadGate {
    struct Shared;
    struct Server;

public:
    // A browser's six connections per host and then some: a sheet of tiles fills in a few round
    // trips, and a CDN sees no more than it does from a browser tab or two.
    static constexpr int connectionsPerServer = 8;
    // A server that holds all of its own leaves as many to the others.
    static constexpr int connectionsAtOnce = 2 * connectionsPerServer;
    // Downloads set aside still count here until they end.
    static constexpr int underWayPerServer = 2 * connectionsPerServer;
    // A server whose downloads all end and wait for their decode leaves the others as many as
    // they may connect at once.
    static constexpr int underWayAtOnce = underWayPerServer + connectionsPerServer;
    // Two servers whose every download stalls or drips, each to its whole share, are set aside
    // whole: their later downloads wait for their own server, and no one else's is cancelled.
    static constexpr int asideAtOnce = 2 * underWayPerServer;
    static constexpr int largeAtOnce = 2;
    static constexpr qint64 smallBodyBytes = qint64(1) << 20;
    // Far longer than a CDN takes to begin an answer, short beside the downloads' own time-outs.
    static constexpr int stallMs = 2000;
    // About what a tile of 50 KB needs to arrive within the downloads' own time-out (850 bytes a
    // second), far above a server that drips a byte at a time: slower, a download holds its turns
    // for most of a minute. One set aside goes on, so a slow link loses nothing but its place
    // among the turns. Judged over the stall bound, so that a drip holds the turns no longer than
    // a stall.
    static constexpr qint64 floorBytesPerSecond = 1024;
    static constexpr int floorWindowMs = stallMs;

    // The address text of a host name (empty when it has none), as a connection to it would find
    // it.
    using Resolve = std::function<QCoro::Task<QString>(QString host)>;

    // One download's way through the gate; its turns are given back as it goes.
    class Pass : public std::enable_shared_from_this<Pass> {
    public:
        ~Pass();
        Pass(const Pass &) = delete;
        Pass &operator=(const Pass &) = delete;

        // What the body may take as it arrives; hand it to the download.
        std::shared_ptr<BodyRoom> room() const { return m_room; }
        // The download ended: its connection turns go to the next. The other turns stay until
        // the pass goes, with the body.
        void downloaded();
        // The download was set aside (it stalled, dripped below the floor, or made room for
        // another server).
        bool setAside() const { return m_aside; }

    private:
        friend class PictureDownloadGate;
        struct Turns {
            TurnGate::Turn serverUnderWay;
            TurnGate::Turn underWay;
            TurnGate::Turn serverConnection;
            TurnGate::Turn connection;
        };
        Pass(std::shared_ptr<Shared> shared, QString server, Turns turns);
        void watch();
        void onAsked(qint64 bytes);
        void checkStall();
        // At the end of each floor window: below the floor, or past its server's part while
        // another server waits, the download goes aside.
        void checkWindow();
        void giveConnectionUp();
        // Gives up the turns of those under way too, and cancels the one set aside longest when
        // too many are.
        void goAside();

        std::shared_ptr<Shared> m_shared;
        // The server's key, its party in the totals' turns.
        QString m_server;
        Turns m_turns;
        TurnGate::Turn m_large;
        bool m_askedLarge = false;
        std::shared_ptr<BodyRoom> m_room;
        // Ends the connections to the room's signals with the pass.
        QObject m_context;
        std::unique_ptr<TimerHandle> m_stallTimer;
        std::unique_ptr<TimerHandle> m_windowTimer;
        qint64 m_lastMovedMs = 0;
        qint64 m_movedInWindow = 0;
        bool m_ended = false;
        bool m_aside = false;
    };

    // Looks host names up as Qt's sockets do, through the same cache.
    PictureDownloadGate();
    explicit PictureDownloadGate(Resolve resolve);
    // Lets every waiter through: their passes come back empty.
    ~PictureDownloadGate();
    PictureDownloadGate(const PictureDownloadGate &) = delete;
    PictureDownloadGate &operator=(const PictureDownloadGate &) = delete;

    // A pass once the download of `address` may start, in the order they were asked for among
    // those its server's share lets through; null when the gate went meanwhile.
    QCoro::Task<std::shared_ptr<Pass>> enter(QString address);

private:
    std::shared_ptr<Shared> m_shared;
};
