#pragma once

#include "backend_double.h"
#include "net/netx.h"
#include "cdn_double.h"
#include "http_double_server.h"
#include "log_sink_double.h"
#include "recording_toaster.h"
#include "support/test_support.h"
#include "support/virtual_timer_service.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

class AccountManager;
class AssetsManager;
class FileSecretStore;
class NetXManager;

// A window's network objects against the loopback backend, log sink and CDN, wired from their
// constructors as the window's start-up wires them: the secret store, assets, account, common
// parameters following the account's token, and a sender that toasts into a recording toaster.
// The service registry stays empty, so a lookup left in the network layer fails its test. The
// preferences are open and empty; the clock is virtual; the in-app console and the Qt message
// output are captured.
class NetFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs `task` to its end. With `stepMs`, the virtual clock moves that far on every turn of the
    // loop while the task waits, so time-outs fall due.
    template<typename T>
    T drive(QCoro::Task<T> task, int stepMs = 0)
    {
        std::optional<T> result;
        auto waiter = [&]() -> QCoro::Task<> { result.emplace(co_await task); };
        auto running = waiter();
        driveUntil([&] { return result.has_value(); }, stepMs);
        if (!result)
            throw std::runtime_error("task did not finish");
        return std::move(*result);
    }
    void drive(QCoro::Task<> task, int stepMs = 0);
    void driveUntil(const std::function<bool()> &done, int stepMs);
    // Moves the virtual clock on by `ms` while letting real work in, and on until nothing stirs:
    // a check that nothing more happens then looks over that much of the code's own time, however
    // busy the machine is. False when the process did not settle within a minute.
    bool pumpFor(qint64 ms, int stepMs = 10);

    // One turn of a pump: a few real milliseconds of events (one round of them at least, however
    // long `done` takes to look), then the virtual clock moves `stepMs` on. Once nothing has stirred for a good many turns (no timer started or fired, no request
    // or connection at the doubles, no work under way), it moves straight to the next timer due,
    // or to `untilMs` when that comes first: idle stretches of a poll cost no real time, while a
    // request that went out has long shown at the doubles before the clock may jump.
    void pumpTurn(const std::function<bool()> &done, int stepMs, std::optional<qint64> untilMs = std::nullopt);
    // A pump starts counting its quiet turns afresh: the test itself may just have set work going.
    void pumpStarts() { m_quietTurns = 0; }
    // Nothing has stirred for a good many turns.
    bool settled() const;
    // Work visibly under way outside the UI thread's timers: a connection at the doubles that is
    // not stalled on purpose, a worker thread.
    virtual bool workUnderWay() const;
    // Moves the virtual clock (and whatever clocks follow it) by `ms`.
    virtual void moveClock(qint64 ms) { clock.advance(ms); }

    // Everything logged so far: the in-app console's entries and the console printer's lines.
    QString capturedLog() const;
    // True once the doubles hold no open connection (every request let go of its socket).
    bool allConnectionsClosed();

    HttpDoubleServer server;
    BackendDouble *backend = nullptr;
    LogSinkDouble *logSink = nullptr;
    CdnDouble *cdn = nullptr;
    VirtualTimerService clock;
    std::shared_ptr<RecordingToaster> toaster;
    std::shared_ptr<FileSecretStore> secrets;
    std::shared_ptr<AssetsManager> assets;
    std::shared_ptr<AccountManager> account;
    std::shared_ptr<NetXManager> netxManager;
    NetX netx;

private:
    struct Stir {
        quint64 timers = 0;
        qsizetype requests = 0;
        int connections = 0;
        bool operator==(const Stir &) const = default;
    };
    Stir m_lastStir;
    int m_quietTurns = 0;
    bool m_fired = false;
};
