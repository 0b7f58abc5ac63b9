#pragma once

#include "core/json_fwd.h"

#include <qcoro/qcorotask.h>

// The main window's prompt history store, which tool windows add their prompts to.
class IPromptHistorySink {
public:
    virtual ~IPromptHistorySink() = default;
    // `item` is the JSON form of one history entry; throws when it is not one.
    virtual QCoro::Task<> addHistory(Json item) = 0;
};
