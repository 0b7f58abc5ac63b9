/*
 * Turns each window operation into a named control request carrying the target window's id and
 * awaits the host's answer. Operations without parameters send the bare id, the others a JSON
 * object that starts with "windowId". All of them go through send(), so an error thrown by the
 * endpoint reaches whoever awaits the operation.
 */
#include "fleet/window_controller_main_impl.h"

#include "core/json.h"
#include "fleet/fleet_endpoint.h"

WindowControllerMainImpl::WindowControllerMainImpl(std::shared_ptr<FleetEndpoint> channel, int windowId)
    : m_channel(std::move(channel))
    , m_windowId(windowId)
{
}

QCoro::Task<Json> WindowControllerMainImpl::send(const char *method, Json arguments)
{
    // The local copy holds the endpoint in the coroutine's frame, so it outlives the wait even if
    // this controller is released meanwhile.
    auto channel = m_channel;
    co_return co_await channel->control(QString::fromLatin1(method), arguments);
}

Json WindowControllerMainImpl::withWindowId() const
{
    return Json{{"windowId", m_windowId}};
}

Json WindowControllerMainImpl::withSize(const QSizeF &size) const
{
    // Width and height stay fractional on the wire; for window 3 and 400 x 300.5 the result holds
    // windowId 3, width 400.0 and height 300.5.
    Json arguments = withWindowId();
    arguments["width"] = size.width();
    arguments["height"] = size.height();
    return arguments;
}

QCoro::Task<> WindowControllerMainImpl::show()
{
    // The integer converts to a JSON number, not to an object; the receiver has to expect that
    // form for every operation without parameters.
    co_await send("show", m_windowId);
}

QCoro::Task<> WindowControllerMainImpl::focus()
{
    co_await send("focus", m_windowId);
}

QCoro::Task<> WindowControllerMainImpl::close()
{
    co_await send("close", m_windowId);
}

QCoro::Task<> WindowControllerMainImpl::minimize()
{
    co_await send("minimize", m_windowId);
}

QCoro::Task<> WindowControllerMainImpl::maximize()
{
    co_await send("maximize", m_windowId);
}

QCoro::Task<> WindowControllerMainImpl::center()
{
    co_await send("center", m_windowId);
}

QCoro::Task<> WindowControllerMainImpl::setAsFrameless()
{
    co_await send("setAsFrameless", m_windowId);
}

QCoro::Task<> WindowControllerMainImpl::startDragging()
{
    co_await send("startDragging", m_windowId);
}

QCoro::Task<> WindowControllerMainImpl::setAlwaysOnTop(bool isAlwaysOnTop)
{
    Json arguments = withWindowId();
    arguments["isAlwaysOnTop"] = isAlwaysOnTop;
    co_await send("setAlwaysOnTop", std::move(arguments));
}

QCoro::Task<> WindowControllerMainImpl::showTitleBar(bool show)
{
    Json arguments = withWindowId();
    arguments["show"] = show;
    co_await send("showTitleBar", std::move(arguments));
}

QCoro::Task<> WindowControllerMainImpl::setTitle(QString title)
{
    Json arguments = withWindowId();
    arguments["title"] = title.toStdString();
    co_await send("setTitle", std::move(arguments));
}

QCoro::Task<> WindowControllerMainImpl::setMinimumSize(QSizeF size)
{
    co_await send("setMinimumSize", withSize(size));
}

QCoro::Task<> WindowControllerMainImpl::setMaximumSize(QSizeF size)
{
    co_await send("setMaximumSize", withSize(size));
}

QCoro::Task<> WindowControllerMainImpl::setFrame(QRectF frame)
{
    Json arguments = withWindowId();
    arguments["left"] = frame.left();
    arguments["top"] = frame.top();
    // For QRectF, right() is left plus width, without the one-pixel offset of the integer QRect,
    // so the difference is the exact width.
    arguments["width"] = frame.right() - frame.left();
    arguments["height"] = frame.bottom() - frame.top();
    co_await send("setFrame", std::move(arguments));
}

QCoro::Task<bool> WindowControllerMainImpl::startResizing(SubWindowResizeEdge edge)
{
    Json arguments = withWindowId();
    // The edge is sent twice, as its name and as four flags: topLeft gives "topLeft" with top and
    // left true, bottom and right false.
    arguments["resizeEdge"] = SubWindowResizeEdges::name(edge).toStdString();
    arguments["top"] = SubWindowResizeEdges::movesTop(edge);
    arguments["bottom"] = SubWindowResizeEdges::movesBottom(edge);
    arguments["right"] = SubWindowResizeEdges::movesRight(edge);
    arguments["left"] = SubWindowResizeEdges::movesLeft(edge);
    const Json answer = co_await send("startResizing", std::move(arguments));
    // An answer that is not a boolean, such as null, counts as false; the type test comes first
    // because get<bool>() would throw on it.
    co_return answer.is_boolean() && answer.get<bool>();
}
