/*
 * Connects one window to the others through its transport. Outgoing requests become transport
 * calls on the control channel or the inter-window channel; incoming ones arrive at
 * handleIncoming, which splits them the same way into operations on the window itself and calls
 * for the method handler. Window events, whether raised locally or sent as an onEvent call, end in
 * deliverToListeners. Calls and events need setMethodHandler first, and window operations need
 * setWindowOps.
 */
#include "fleet/fleet_endpoint.h"

#include "core/error_guard.h"
#include "fleet/fleet_error.h"
#include "fleet/fleet_names.h"
#include "fleet/fleet_transport.h"
#include "fleet/multi_window_listener.h"
#include "fleet/window_controller_main_impl.h"
#include "fleet/window_ops.h"

#include <functional>
#include <map>
#include <utility>

namespace {

const QString onEventMethod = QStringLiteral("onEvent");

FleetError badArguments(const QString &method)
{
    return FleetError(FleetError::badArguments, QStringLiteral("unexpected arguments for ") + method);
}

// The returned reference points into map, so map must outlive it. A value that is not an object
// and a missing key are both reported as bad arguments.
const Json &member(const Json &map, const char *key, const QString &method)
{
    if (!map.is_object())
        throw badArguments(method);
    auto it = map.find(key);
    if (it == map.end())
        throw badArguments(method);
    return *it;
}

// Integers and fractions both pass, so 400 and 400.5 are accepted, while the text "400" throws.
double numberOf(const Json &map, const char *key, const QString &method)
{
    const Json &value = member(map, key, method);
    if (!value.is_number())
        throw badArguments(method);
    return value.get<double>();
}

bool flagOf(const Json &map, const char *key, const QString &method)
{
    const Json &value = member(map, key, method);
    if (!value.is_boolean())
        throw badArguments(method);
    return value.get<bool>();
}

QString textOf(const Json &map, const char *key, const QString &method)
{
    const Json &value = member(map, key, method);
    if (!value.is_string())
        throw badArguments(method);
    return QString::fromStdString(value.get<std::string>());
}

using WindowOp = std::function<Json(WindowOps &, const Json &, const QString &)>;

Json none()
{
    return Json();
}

// Maps the operation names the host sends to calls on WindowOps; built on first use. The last
// parameter of an entry is the method name, used only for error texts. Arguments are read before
// the window is touched, so a bad one leaves it unchanged.
const std::map<QString, WindowOp> &windowOps()
{
    static const std::map<QString, WindowOp> ops{
        {QStringLiteral("show"), [](WindowOps &w, const Json &, const QString &) { w.show(); return none(); }},
        {QStringLiteral("focus"), [](WindowOps &w, const Json &, const QString &) { w.focus(); return none(); }},
        {QStringLiteral("close"), [](WindowOps &w, const Json &, const QString &) { w.close(); return none(); }},
        {QStringLiteral("minimize"), [](WindowOps &w, const Json &, const QString &) { w.minimize(); return none(); }},
        {QStringLiteral("maximize"), [](WindowOps &w, const Json &, const QString &) { w.maximize(); return none(); }},
        {QStringLiteral("center"), [](WindowOps &w, const Json &, const QString &) { w.center(); return none(); }},
        {QStringLiteral("setAsFrameless"),
         [](WindowOps &w, const Json &, const QString &) { w.setAsFrameless(); return none(); }},
        {QStringLiteral("startDragging"),
         [](WindowOps &w, const Json &, const QString &) { w.startDragging(); return none(); }},
        {QStringLiteral("setAlwaysOnTop"),
         [](WindowOps &w, const Json &a, const QString &m) {
             w.setAlwaysOnTop(flagOf(a, "isAlwaysOnTop", m));
             return none();
         }},
        {QStringLiteral("showTitleBar"),
         [](WindowOps &w, const Json &a, const QString &m) {
             w.showTitleBar(flagOf(a, "show", m));
             return none();
         }},
        {QStringLiteral("setTitle"),
         [](WindowOps &w, const Json &a, const QString &m) {
             w.setTitle(textOf(a, "title", m));
             return none();
         }},
        {QStringLiteral("setMinimumSize"),
         [](WindowOps &w, const Json &a, const QString &m) {
             w.setMinimumSize(QSizeF(numberOf(a, "width", m), numberOf(a, "height", m)));
             return none();
         }},
        {QStringLiteral("setMaximumSize"),
         [](WindowOps &w, const Json &a, const QString &m) {
             w.setMaximumSize(QSizeF(numberOf(a, "width", m), numberOf(a, "height", m)));
             return none();
         }},
        {QStringLiteral("setFrame"),
         [](WindowOps &w, const Json &a, const QString &m) {
             // The frame is a position and a size, not two corners: left 10, top 20, width 300,
             // height 200 spans 10 to 310 across and 20 to 220 down.
             w.setFrame(QRectF(numberOf(a, "left", m), numberOf(a, "top", m), numberOf(a, "width", m),
                               numberOf(a, "height", m)));
             return none();
         }},
        {QStringLiteral("startResizing"),
         [](WindowOps &w, const Json &a, const QString &m) {
             // The one operation that answers a value. An unknown edge name is reported as bad
             // arguments and starts no resize.
             const auto edge = SubWindowResizeEdges::fromName(textOf(a, "resizeEdge", m));
             if (!edge)
                 throw badArguments(m);
             return Json(w.startResizing(*edge));
         }},
    };
    return ops;
}

using ListenerCallback = void (MultiWindowListener::*)();

// Events that have a callback of their own. A name not listed here still reaches onWindowEvent, so
// a new event needs an entry only when it gets its own method.
const std::map<QString, ListenerCallback> &eventCallbacks()
{
    static const std::map<QString, ListenerCallback> callbacks{
        {QStringLiteral("close"), &MultiWindowListener::onWindowClose},
        {QStringLiteral("focus"), &MultiWindowListener::onWindowFocus},
        {QStringLiteral("blur"), &MultiWindowListener::onWindowBlur},
        {QStringLiteral("maximize"), &MultiWindowListener::onWindowMaximize},
        {QStringLiteral("unmaximize"), &MultiWindowListener::onWindowUnmaximize},
        {QStringLiteral("minimize"), &MultiWindowListener::onWindowMinimize},
        {QStringLiteral("restore"), &MultiWindowListener::onWindowRestore},
        {QStringLiteral("resize"), &MultiWindowListener::onWindowResize},
        {QStringLiteral("resized"), &MultiWindowListener::onWindowResized},
        {QStringLiteral("move"), &MultiWindowListener::onWindowMove},
        {QStringLiteral("moved"), &MultiWindowListener::onWindowMoved},
        {QStringLiteral("enter-full-screen"), &MultiWindowListener::onWindowEnterFullScreen},
        {QStringLiteral("leave-full-screen"), &MultiWindowListener::onWindowLeaveFullScreen},
    };
    return callbacks;
}

// The name sits one level down: {"arguments":{"eventName":"focus"}} gives "focus". Other shapes
// give an empty name, which matches no callback but is still passed to onWindowEvent.
QString eventNameOf(const Json &arguments)
{
    if (!arguments.is_object())
        return {};
    auto inner = arguments.find("arguments");
    if (inner == arguments.end() || !inner->is_object())
        return {};
    auto name = inner->find("eventName");
    return name != inner->end() && name->is_string() ? QString::fromStdString(name->get<std::string>()) : QString();
}

} // namespace

// make_shared cannot reach the private constructor. The endpoint must live in a shared_ptr, since
// setTransport and createWindow rely on weak_from_this and shared_from_this.
std::shared_ptr<FleetEndpoint> FleetEndpoint::create(int windowId)
{
    return std::shared_ptr<FleetEndpoint>(new FleetEndpoint(windowId));
}

FleetEndpoint::FleetEndpoint(int windowId)
    : m_windowId(windowId)
{
}

FleetEndpoint::~FleetEndpoint()
{
    if (m_transport)
        m_transport->setIncomingHandler(nullptr);
}

void FleetEndpoint::setTransport(std::shared_ptr<FleetTransport> transport)
{
    // The old link is detached first, or it would keep feeding calls to this window. Passing null
    // only detaches.
    if (m_transport)
        m_transport->setIncomingHandler(nullptr);
    m_transport = std::move(transport);
    if (!m_transport)
        return;
    // The endpoint holds the transport and the transport holds this handler, so a strong pointer
    // here would keep both alive until the transport is replaced. Once locked, self keeps the
    // endpoint alive until the call is answered.
    std::weak_ptr<FleetEndpoint> weak = weak_from_this();
    m_transport->setIncomingHandler(
        [weak](QString channel, QString method, Json arguments) -> QCoro::Task<Json> {
            auto self = weak.lock();
            if (!self)
                throw FleetError(FleetError::noWindow, QStringLiteral("the window is gone"));
            co_return co_await self->handleIncoming(channel, method, arguments);
        });
}

QCoro::Task<Json> FleetEndpoint::control(QString method, Json arguments)
{
    // The local copy keeps the transport alive during the wait, even if setTransport replaces it
    // meanwhile.
    auto transport = m_transport;
    if (!transport)
        throw FleetError(FleetError::noHost, QStringLiteral("no multi-window host"));
    co_return co_await transport->call(QString::fromLatin1(FleetNames::controlChannel), method, arguments);
}

QCoro::Task<std::shared_ptr<WindowController>> FleetEndpoint::createWindow(int windowId, QString arguments)
{
    auto self = shared_from_this();
    // Built outside the co_await: GCC 12 cannot keep a braced list of literals across a suspension.
    Json request{{"windowId", windowId}, {"arguments", arguments.toStdString()}};
    const Json answer = co_await control(QStringLiteral("createWindow"), std::move(request));
    if (!answer.is_number_integer())
        throw FleetError(FleetError::failed, QStringLiteral("the host created no window %1").arg(windowId));
    // The controller takes the id the host answered, not the one asked for.
    co_return std::make_shared<WindowControllerMainImpl>(self, answer.get<int>());
}

QCoro::Task<Json> FleetEndpoint::invokeMethod(int targetWindowId, QString method, Json arguments)
{
    auto transport = m_transport;
    if (!transport)
        throw FleetError(FleetError::noHost, QStringLiteral("no multi-window host"));
    // Target 3 with payload {"a":1} goes out as {"targetWindowId":3,"arguments":{"a":1}}. The
    // caller's id, which handleCall demands on receipt, is not added here.
    Json addressed{{"targetWindowId", targetWindowId}, {"arguments", std::move(arguments)}};
    co_return co_await transport->call(QString::fromLatin1(FleetNames::interWindowChannel), method,
                                       std::move(addressed));
}

QCoro::Task<QList<int>> FleetEndpoint::getAllSubWindowIds()
{
    QList<int> ids;
    Json answer;
    try {
        answer = co_await control(QStringLiteral("getAllSubWindowIds"), Json());
    } catch (...) {
        co_return ids;
    }
    if (!answer.is_array())
        co_return ids;
    for (const Json &id : answer) {
        // Entries that are not integers are skipped, so [1,"x",2] gives 1 and 2.
        if (id.is_number_integer())
            ids.append(id.get<int>());
    }
    co_return ids;
}

QCoro::Task<bool> FleetEndpoint::isWindowShowing(int windowId)
{
    // True means that the host lists the id, not that the window is visible. Without a host the
    // answer is false.
    const QList<int> ids = co_await getAllSubWindowIds();
    co_return ids.contains(windowId);
}

void FleetEndpoint::addListener(MultiWindowListener *listener)
{
    // The pointer is not owned: a listener must be removed as often as it was added before it is
    // destroyed.
    m_listeners.append(listener);
}

void FleetEndpoint::removeListener(MultiWindowListener *listener)
{
    m_listeners.removeOne(listener);
}

void FleetEndpoint::deliverWindowEvent(const QString &eventName)
{
    if (!m_handler)
        return;
    deliverToListeners(eventName);
}

QCoro::Task<Json> FleetEndpoint::handleIncoming(QString channel, QString method, Json arguments)
{
    if (channel == QLatin1String(FleetNames::controlChannel))
        co_return applyWindowOp(method, arguments);
    if (channel == QLatin1String(FleetNames::interWindowChannel))
        co_return co_await handleCall(method, arguments);
    throw FleetError(FleetError::unknownMethod, QStringLiteral("no channel ") + channel);
}

Json FleetEndpoint::applyWindowOp(const QString &method, const Json &arguments)
{
    const auto &ops = windowOps();
    auto it = ops.find(method);
    // Checked before the window, so an unknown name is reported as such even while no window is
    // set.
    if (it == ops.end())
        throw FleetError(FleetError::unknownMethod, QStringLiteral("no window operation ") + method);
    if (!m_windowOps)
        throw FleetError(FleetError::noWindow, QStringLiteral("window %1 shows nothing yet").arg(m_windowId));
    return it->second(*m_windowOps, arguments, method);
}

QCoro::Task<Json> FleetEndpoint::handleCall(QString method, Json arguments)
{
    // Copied, because setMethodHandler may replace the handler while this call is suspended in it.
    MethodHandler handler = m_handler;
    if (!handler)
        throw FleetError(FleetError::noHandler, QStringLiteral("window %1 takes no calls").arg(m_windowId));
    // Events are taken out before the caller check, so they need no fromWindowId, and the method
    // handler never sees this method name.
    if (method == onEventMethod) {
        deliverToListeners(eventNameOf(arguments));
        co_return Json();
    }
    auto from = arguments.is_object() ? arguments.find("fromWindowId") : arguments.end();
    if (!arguments.is_object() || from == arguments.end() || !from->is_number_integer())
        throw FleetError(FleetError::badArguments, QStringLiteral("a window call without its caller's id"));
    auto payload = arguments.find("arguments");
    // A call may leave out its payload; the handler then gets null. With
    // {"fromWindowId":2,"arguments":5} it gets 5 and caller 2.
    MethodCall call{method, payload != arguments.end() ? *payload : Json()};
    co_return co_await handler(call, from->get<int>());
}

void FleetEndpoint::deliverToListeners(const QString &eventName)
{
    // Listeners may add or remove others while being told. The copy keeps the walk valid; one
    // added now first hears the next event, and one added twice is told twice.
    const QList<MultiWindowListener *> snapshot = m_listeners;
    const auto &callbacks = eventCallbacks();
    auto callback = callbacks.find(eventName);
    for (MultiWindowListener *listener : snapshot) {
        // A listener removed by an earlier one during this delivery ends the whole delivery.
        if (!m_listeners.contains(listener))
            return;
        ErrorGuard::run("window event", [&] {
            // For "resized" a listener gets onWindowEvent("resized") first and onWindowResized()
            // after it.
            listener->onWindowEvent(eventName);
            if (callback != callbacks.end())
                (listener->*(callback->second))();
        });
    }
}
