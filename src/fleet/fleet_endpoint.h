#pragma once

#include "core/json.h"
#include "fleet/method_call.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class FleetTransport;
class MultiWindowListener;
class WindowController;
class WindowOps;

// One window's side of the multi-window library: what it asks of the host, the handler of calls
// from other windows, its listeners, and the operations the host asks of its own OS window.
// Each window process has one (WindowFleet holds it); tests make several.
class FleetEndpoint : public std::enable_shared_from_this<FleetEndpoint> {
public:
    using MethodHandler = std::function<QCoro::Task<Json>(MethodCall call, int fromWindowId)>;

    static std::shared_ptr<FleetEndpoint> create(int windowId);
    ~FleetEndpoint();

    int windowId() const { return m_windowId; }

    void setTransport(std::shared_ptr<FleetTransport> transport);
    bool hasTransport() const { return m_transport != nullptr; }

    // The top-level window the host's window operations act on; null while there is none. The
    // owner clears it before the window goes.
    void setWindowOps(WindowOps *ops) { m_windowOps = ops; }

    // A call on the window-control channel. Without a host it fails with FleetError.
    QCoro::Task<Json> control(QString method, Json arguments);

    QCoro::Task<std::shared_ptr<WindowController>> createWindow(int windowId, QString arguments);
    QCoro::Task<Json> invokeMethod(int targetWindowId, QString method, Json arguments = nullptr);
    // Never fails: no host, an error or an answer that is not a list give an empty list.
    QCoro::Task<QList<int>> getAllSubWindowIds();
    QCoro::Task<bool> isWindowShowing(int windowId);

    // Replaces the handler of calls from other windows; null removes it. While there is none,
    // neither calls nor this window's own events reach the window.
    void setMethodHandler(MethodHandler handler) { m_handler = std::move(handler); }
    bool hasMethodHandler() const { return static_cast<bool>(m_handler); }

    // Insertion order; a listener may be added twice, and removal takes out one occurrence.
    void addListener(MultiWindowListener *listener);
    void removeListener(MultiWindowListener *listener);
    QList<MultiWindowListener *> listeners() const { return m_listeners; }

    // An event of this window's own OS window ("focus", "resized", ...).
    void deliverWindowEvent(const QString &eventName);

    // What the host hands this window.
    QCoro::Task<Json> handleIncoming(QString channel, QString method, Json arguments);

private:
    explicit FleetEndpoint(int windowId);

    Json applyWindowOp(const QString &method, const Json &arguments);
    QCoro::Task<Json> handleCall(QString method, Json arguments);
    void deliverToListeners(const QString &eventName);

    int m_windowId;
    std::shared_ptr<FleetTransport> m_transport;
    WindowOps *m_windowOps = nullptr;
    MethodHandler m_handler;
    QList<MultiWindowListener *> m_listeners;
};
