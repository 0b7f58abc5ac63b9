#pragma once

#include "backend_double.h"
#include "log_sink_double.h"

#include <QString>

#include <utility>
#include <vector>

// The backend and the usage log on loopback for a whole start of the main window, which logs in
// with what the previous run of the program stored.
struct BackendForStart {
    HttpDoubleServer server;
    BackendDouble *backend = nullptr; // owned by the server
    LogSinkDouble *usageLog = nullptr; // owned by the server

    BackendForStart();

    // The environment that points a started program at these peers.
    std::vector<std::pair<QString, QString>> settings() const;
    // The user record a previous log-in left: the token in the secret store, the rest in the
    // preferences, both in the data folder the program is started with.
    static void storeToken(const QString &token);
    bool sentUsageEvent(const QString &event, const QString &value) const;
};
