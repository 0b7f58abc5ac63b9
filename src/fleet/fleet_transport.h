#pragma once

#include "core/json_fwd.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

// A window's link to the multi-window host. The main window reaches the host inside its own
// process; a tool window reaches it over its local socket.
class FleetTransport {
public:
    // What the host asks of this window: operations on its own OS window ("window_fleet/control")
    // and calls from other windows or its own window events ("window_fleet/channel").
    using IncomingHandler = std::function<QCoro::Task<Json>(QString channel, QString method, Json arguments)>;

    virtual ~FleetTransport() = default;

    // A call to the host on one of the two channels. Error answers are thrown as FleetError.
    virtual QCoro::Task<Json> call(QString channel, QString method, Json arguments) = 0;

    virtual void setIncomingHandler(IncomingHandler handler) = 0;
};
