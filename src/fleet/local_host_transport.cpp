/*
 * Hands every call directly to the host object in this process, as window 0, and throws
 * FleetError::noHost once that host has been destroyed.
 */
#include "fleet/local_host_transport.h"

#include "core/json.h"
#include "fleet/fleet_error.h"
#include "fleet/fleet_host.h"

LocalHostTransport::LocalHostTransport(FleetHost *host)
    : m_host(host)
{
}

QCoro::Task<Json> LocalHostTransport::call(QString channel, QString method, Json arguments)
{
    QPointer<FleetHost> host = m_host;
    if (!host)
        throw FleetError(FleetError::noHost, QStringLiteral("the host is gone"));
    co_return co_await host->handleRequest(0, channel, method, arguments);
}
