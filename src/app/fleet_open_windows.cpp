#include "app/fleet_open_windows.h"

#include "fleet/fleet_endpoint.h"

FleetOpenWindows::FleetOpenWindows(std::shared_ptr<FleetEndpoint> endpoint)
    : m_endpoint(std::move(endpoint))
{
}

QCoro::Task<QList<int>> FleetOpenWindows::openSubWindowIds()
{
    // A copy: the endpoint stays while the host is asked.
    const std::shared_ptr<FleetEndpoint> endpoint = m_endpoint;
    if (!endpoint)
        co_return QList<int>();
    co_return co_await endpoint->getAllSubWindowIds();
}
