#pragma once

#include "core/json.h"
#include "fleet/fleet_endpoint.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

class MultiWindowListener;
class WindowController;

// The multi-window library of this process: every operation acts through the process's endpoint.
// The start-up installs the endpoint of the window this process shows (id 0: the main window).
class WindowFleet {
public:
    static std::shared_ptr<FleetEndpoint> endpoint();
    static void setEndpoint(std::shared_ptr<FleetEndpoint> endpoint);

    static QCoro::Task<std::shared_ptr<WindowController>> createWindow(int windowId, QString arguments);
    static QCoro::Task<Json> invokeMethod(int targetWindowId, QString method, Json arguments = nullptr);
    static void setMethodHandler(FleetEndpoint::MethodHandler handler);
    static void addListener(MultiWindowListener *listener);
    static void removeListener(MultiWindowListener *listener);
    static QList<MultiWindowListener *> listeners();
    static QCoro::Task<QList<int>> getAllSubWindowIds();
    static QCoro::Task<bool> isWindowShowing(int windowId);
};
