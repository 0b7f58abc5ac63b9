#pragma once

#include "core/json.h"

#include <qcoro/qcorotask.h>

// What the prompt requests of a tool window need of the main window: its common request
// parameters. The window channel implements it and registers it in tool windows; where nothing is
// registered (the main window) the map is empty.
class IMainWindowParams {
public:
    static constexpr const char *serviceName = "IMainWindowParams";

    virtual ~IMainWindowParams() = default;
    // The main window's common parameters, or an empty map when it does not answer.
    virtual QCoro::Task<Json> getCommonParams() = 0;

    // The registered channel's answer, or an empty map.
    static QCoro::Task<Json> fetch();
};
