#pragma once

#include <QByteArray>

// The per-run secret that tool windows show the main window's event service. The event service
// hands out the login token ("commonParams") and takes actions for tool windows, so only the
// windows of this run may use it; any local program can reach the loopback port.
//
// The main window makes a new secret at start and puts it into its own environment before it
// launches a tool window; tool windows inherit the environment and send the secret with every
// request as gRPC metadata.
class EventSecret {
public:
    static constexpr const char *environmentVariable = "PIXVANE_EVENT_SECRET";
    static constexpr const char *metadataKey = "pixvane-event-secret";

    // Main window: a fresh random secret, stored in this process's environment (inherited by the
    // tool windows it starts) and hidden from every log.
    static QByteArray createForThisRun();
    // Tool window: the secret inherited from the main window, empty when none.
    static QByteArray fromEnvironment();
    // Compares in constant time; an empty expected secret matches nothing.
    static bool matches(const QByteArray &expected, const QByteArray &given);
};
