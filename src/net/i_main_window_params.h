#pragma once

#include "core/json_fwd.h"

#include <qcoro/qcorotask.h>

// What the prompt requests of a tool window need of the main window: its common request
// parameters. The window channel implements it and registers it in tool windows; the main window
// has none, and its prompt requests start from an empty map.
class IMainWindowParams {
public:
    static constexpr const char *serviceName = "IMainWindowParams";

    virtual ~IMainWindowParams() = default;
    // The main window's common parameters, or an empty map when it does not answer.
    virtual QCoro::Task<Json> getCommonParams() = 0;
};
