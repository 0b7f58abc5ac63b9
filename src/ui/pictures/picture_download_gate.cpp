#include "ui/pictures/picture_download_gate.h"

#include "core/body_room.h"
#include "core/error_guard.h"
#include "core/timer_service.h"

#include <limits>

struct PictureDownloadGate::Shared {
    // Gone with the gate; the waiters they let through find them so.
    std::unique_ptr<TurnGate> underWay = std::make_unique<TurnGate>(underWayAtOnce);
    std::unique_ptr<TurnGate> connections = std::make_unique<TurnGate>(connectionsAtOnce);
    std::unique_ptr<TurnGate> large = std::make_unique<TurnGate>(largeAtOnce);
    bool open = true;
};

PictureDownloadGate::PictureDownloadGate()
    : m_shared(std::make_shared<Shared>())
{
}

PictureDownloadGate::~PictureDownloadGate()
{
    m_shared->open = false;
    m_shared->underWay.reset();
    m_shared->connections.reset();
    m_shared->large.reset();
}

QCoro::Task<std::shared_ptr<PictureDownloadGate::Pass>> PictureDownloadGate::enter()
{
    // A copy: the gate may be gone when a wait ends. The tasks are named: GCC 12 miscompiles a
    // temporary that owns something in a co_await expression.
    const std::shared_ptr<Shared> shared = m_shared;
    auto takingUnderWay = shared->underWay->take();
    TurnGate::Turn underWay = co_await takingUnderWay;
    if (!shared->open)
        co_return std::shared_ptr<Pass>();
    auto takingConnection = shared->connections->take();
    TurnGate::Turn connection = co_await takingConnection;
    if (!shared->open)
        co_return std::shared_ptr<Pass>();
    std::shared_ptr<Pass> pass(new Pass(shared, std::move(underWay), std::move(connection)));
    pass->watch();
    co_return pass;
}

PictureDownloadGate::Pass::Pass(std::shared_ptr<Shared> shared, TurnGate::Turn underWay, TurnGate::Turn connection)
    : m_shared(std::move(shared))
    , m_underWay(std::move(underWay))
    , m_connection(std::move(connection))
    , m_room(std::make_shared<BodyRoom>(smallBodyBytes))
{
}

PictureDownloadGate::Pass::~Pass() = default;

void PictureDownloadGate::Pass::watch()
{
    QObject::connect(m_room.get(), &BodyRoom::askedFor, &m_context, [this](qint64 bytes) { onAsked(bytes); });
    QObject::connect(m_room.get(), &BodyRoom::moved, &m_context,
                     [this] { m_lastMovedMs = TimerService::instance().nowMs(); });
    m_lastMovedMs = TimerService::instance().nowMs();
    m_stallTimer = TimerService::instance().start(stallMs, false, [this] { checkStall(); });
}

void PictureDownloadGate::Pass::checkStall()
{
    const qint64 quiet = TimerService::instance().nowMs() - m_lastMovedMs;
    if (quiet < stallMs) {
        m_stallTimer = TimerService::instance().start(int(stallMs - quiet), false, [this] { checkStall(); });
        return;
    }
    m_connection = TurnGate::Turn();
    m_stallTimer.reset();
}

void PictureDownloadGate::Pass::downloaded()
{
    m_connection = TurnGate::Turn();
    m_stallTimer.reset();
}

void PictureDownloadGate::Pass::onAsked(qint64)
{
    if (m_askedLarge || !m_shared->open)
        return;
    m_askedLarge = true;
    ErrorGuard::spawn("picture download room", [pass = weak_from_this(), shared = m_shared]() -> QCoro::Task<> {
        auto taking = shared->large->take();
        TurnGate::Turn large = co_await taking;
        // The download may have ended meanwhile: the turn then goes to the next at once.
        const std::shared_ptr<Pass> holder = pass.lock();
        if (!holder || !shared->open)
            co_return;
        holder->m_large = std::move(large);
        // The download's own cap bounds it from here.
        holder->m_room->grant(std::numeric_limits<qint64>::max());
    });
}
