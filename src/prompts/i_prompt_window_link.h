#pragma once

#include "core/json_fwd.h"
#include "net/prompt_type_item.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

// What the prompt words window asks of the other windows: the library's categories (the main
// window holds them with its login data), the usage log (kept by the main window) and calls to
// another window. The composition root adapts the window channel and the window host to it.
class IPromptWindowLink {
public:
    static constexpr const char *serviceName = "IPromptWindowLink";

    virtual ~IPromptWindowLink() = default;
    // The library's categories with their sub-categories; empty when the main window does not answer.
    virtual QCoro::Task<QList<PromptTypeItem>> getPromptTypeList() = 0;
    // Passes a usage event on without waiting.
    virtual void sendAliLog(const QString &event, const QString &value) = 0;
    // Calls `method` in window `windowId` (0: the main window) without waiting; a window that is
    // not open does not get it.
    virtual void callWindow(int windowId, const QString &method, const Json &args) = 0;
};
