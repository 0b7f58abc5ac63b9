#pragma once

#include "fleet/fleet_transport.h"

#include <QPointer>

class FleetHost;

// The main window's link to the host in its own process: no socket, same rules.
class LocalHostTransport : public FleetTransport {
public:
    explicit LocalHostTransport(FleetHost *host);

    QCoro::Task<Json> call(QString channel, QString method, Json arguments) override;
    void setIncomingHandler(IncomingHandler handler) override { m_handler = std::move(handler); }

    // What the host hands the main window; null while the main window takes nothing.
    const IncomingHandler &incomingHandler() const { return m_handler; }

private:
    QPointer<FleetHost> m_host;
    IncomingHandler m_handler;
};
