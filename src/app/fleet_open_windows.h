#pragma once

#include "photoshop/i_open_windows_source.h"

#include <memory>

class FleetEndpoint;

// The tool windows the main window's host has open, so that the event service confirms a close
// only for one of them.
class FleetOpenWindows : public IOpenWindowsSource {
public:
    // `endpoint`: the main window's endpoint on its host; null: no window is open.
    explicit FleetOpenWindows(std::shared_ptr<FleetEndpoint> endpoint);

    QCoro::Task<QList<int>> openSubWindowIds() override;

private:
    std::shared_ptr<FleetEndpoint> m_endpoint;
};
