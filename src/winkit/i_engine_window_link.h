#pragma once

#include "core/json_fwd.h"

#include <QString>

#include <qcoro/qcorotask.h>

// What the engine windows ask of the other windows: whether the main window is generating, the
// usage log (kept by the main window) and calls to another window. The composition root adapts
// the window channel and the window host to it.
class IEngineWindowLink {
public:
    static constexpr const char *serviceName = "IEngineWindowLink";

    virtual ~IEngineWindowLink() = default;
    // Whether the main window runs a generation; false when it does not answer.
    virtual QCoro::Task<bool> checkAIIsGenerating() = 0;
    // Passes a usage event on without waiting.
    virtual void sendAliLog(const QString &event, const QString &value) = 0;
    // Calls `method` in window `windowId` (0: the main window) without waiting; a window that is
    // not open does not get it.
    virtual void callWindow(int windowId, const QString &method, const Json &args) = 0;
};
