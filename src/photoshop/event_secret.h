#pragma once

#include <QByteArray>

// The per-run secret that tool windows show the main window's event service. The event service
// hands out the login token ("commonParams") and takes actions for tool windows, so only the
// windows of this run may use it; any local program can reach the loopback port.
//
// The main window makes the secret (RunSecret::make) as its event service starts and hands it to
// each tool window it starts through that child's environment, never through its own: a change to
// the running process's environment races with gRPC's threads. Tool windows send it with every
// request as gRPC metadata.
class EventSecret {
public:
    static constexpr const char *environmentVariable = "PIXVANE_EVENT_SECRET";
    static constexpr const char *metadataKey = "pixvane-event-secret";

    // Tool window: the secret inherited from the main window, empty when none. Hidden from every
    // log from now on.
    static QByteArray fromEnvironment();
    // Event service: whether a request carries the run's secret (RunSecret::matches).
    static bool matches(const QByteArray &expected, const QByteArray &given);
};
