#pragma once

#include "core/turn_gate.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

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
// turns, which let it reach the download's own cap. The bodies so hold at most
//   (underWayAtOnce - largeAtOnce) x smallBodyBytes + largeAtOnce x the download cap.
// A download that received nothing for stallMs (no answer yet, a stalled body, or a wait for a
// large turn), or less than floorBytesPerSecond over a floorWindowMs (a server that drips its
// answer, a byte each time before the stall bound), gives its connection turns to the next one,
// and goes on until its own time-outs end it: a few stalled answers hold no new tile for their
// whole time-out. A server's shares are below the totals: one whose downloads all stall holds at
// most its share, and the other servers' pictures pass meanwhile.
class PictureDownloadGate {
    struct Shared;
    struct Server;

public:
    // A browser's six connections per host and then some: a sheet of tiles fills in a few round
    // trips, and a CDN sees no more than it does from a browser tab or two.
    static constexpr int connectionsPerServer = 8;
    // A server that holds all of its own leaves as many to the others.
    static constexpr int connectionsAtOnce = 2 * connectionsPerServer;
    // Stalled downloads that gave their connection turns up still count here until they end.
    static constexpr int underWayPerServer = 2 * connectionsPerServer;
    // A server whose downloads all stall leaves the others as many as they may connect at once.
    static constexpr int underWayAtOnce = underWayPerServer + connectionsPerServer;
    static constexpr int largeAtOnce = 2;
    static constexpr qint64 smallBodyBytes = qint64(1) << 20;
    // Far longer than a CDN takes to begin an answer, short beside the downloads' own time-outs.
    static constexpr int stallMs = 2000;
    // Far below any link that brings a tile within the downloads' own time-out (50 KB in a minute
    // is 850 bytes a second), far above a server that drips a byte at a time; over a window long
    // enough for an answer's first bytes on a far network.
    static constexpr qint64 floorBytesPerSecond = 256;
    static constexpr int floorWindowMs = 2 * stallMs;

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

    private:
        friend class PictureDownloadGate;
        struct Turns {
            TurnGate::Turn serverUnderWay;
            TurnGate::Turn underWay;
            TurnGate::Turn serverConnection;
            TurnGate::Turn connection;
        };
        Pass(std::shared_ptr<Shared> shared, Turns turns);
        void watch();
        void onAsked(qint64 bytes);
        void checkStall();
        void checkFloor();
        void giveConnectionUp();

        std::shared_ptr<Shared> m_shared;
        Turns m_turns;
        TurnGate::Turn m_large;
        bool m_askedLarge = false;
        std::shared_ptr<BodyRoom> m_room;
        // Ends the connections to the room's signals with the pass.
        QObject m_context;
        std::unique_ptr<TimerHandle> m_stallTimer;
        std::unique_ptr<TimerHandle> m_floorTimer;
        qint64 m_lastMovedMs = 0;
        qint64 m_movedInWindow = 0;
    };

    PictureDownloadGate();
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
