#pragma once

#include "core/turn_gate.h"

#include <QObject>

#include <qcoro/qcorotask.h>

#include <memory>

class BodyRoom;
class TimerHandle;

// Lets a window's picture downloads through: several at once, within a bound on the memory their
// bodies take whatever a CDN sends.
//
// A download first takes one of underWayAtOnce turns, kept until its body is decoded and let go,
// then one of connectionsAtOnce, kept while it runs. Its body may take smallBodyBytes (a style
// thumbnail's many times over); one that needs more reads nothing further until it gets one of
// largeAtOnce turns, which let it reach the download's own cap. The bodies so hold at most
//   (underWayAtOnce - largeAtOnce) x smallBodyBytes + largeAtOnce x the download cap.
// A download that received nothing for stallMs (no answer yet, a stalled body, or a wait for a
// large turn) gives its connection turn to the next one, and goes on until its own time-outs end
// it: a few stalled answers hold no new tile for their whole time-out.
class PictureDownloadGate {
    struct Shared;

public:
    // A browser's six connections per host and then some: a sheet of tiles fills in a few round
    // trips, and a CDN sees no more than it does from a browser tab or two.
    static constexpr int connectionsAtOnce = 8;
    // Stalled downloads that gave their connection turn up still count here until they end.
    static constexpr int underWayAtOnce = 2 * connectionsAtOnce;
    static constexpr int largeAtOnce = 2;
    static constexpr qint64 smallBodyBytes = qint64(1) << 20;
    // Far longer than a CDN takes to begin an answer, short beside the downloads' own time-outs.
    static constexpr int stallMs = 2000;

    // One download's way through the gate; its turns are given back as it goes.
    class Pass : public std::enable_shared_from_this<Pass> {
    public:
        ~Pass();
        Pass(const Pass &) = delete;
        Pass &operator=(const Pass &) = delete;

        // What the body may take as it arrives; hand it to the download.
        std::shared_ptr<BodyRoom> room() const { return m_room; }
        // The download ended: its connection turn goes to the next. The other turns stay until
        // the pass goes, with the body.
        void downloaded();

    private:
        friend class PictureDownloadGate;
        Pass(std::shared_ptr<Shared> shared, TurnGate::Turn underWay, TurnGate::Turn connection);
        void watch();
        void onAsked(qint64 bytes);
        void checkStall();

        std::shared_ptr<Shared> m_shared;
        TurnGate::Turn m_underWay;
        TurnGate::Turn m_connection;
        TurnGate::Turn m_large;
        bool m_askedLarge = false;
        std::shared_ptr<BodyRoom> m_room;
        // Ends the connections to the room's signals with the pass.
        QObject m_context;
        std::unique_ptr<TimerHandle> m_stallTimer;
        qint64 m_lastMovedMs = 0;
    };

    PictureDownloadGate();
    // Lets every waiter through: their passes come back empty.
    ~PictureDownloadGate();
    PictureDownloadGate(const PictureDownloadGate &) = delete;
    PictureDownloadGate &operator=(const PictureDownloadGate &) = delete;

    // A pass once the download may start, in the order they were asked for; null when the gate
    // went meanwhile.
    QCoro::Task<std::shared_ptr<Pass>> enter();

private:
    std::shared_ptr<Shared> m_shared;
};
