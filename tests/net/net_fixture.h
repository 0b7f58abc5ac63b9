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
};
