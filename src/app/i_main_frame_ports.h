#pragma once

#include "core/json.h"
#include "model/new_version_entity.h"
#include "net/base_response.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

// What the main window frame's logic reaches outside itself. The composition root plugs in the
// engine list, the installations store, the version check, the window host and the dialogs.
class IMainFramePorts {
public:
    virtual ~IMainFramePorts() = default;

    // Whether the engine list has a current engine; never fails (an unreadable list has none).
    virtual QCoro::Task<bool> hasCurrentEngine() = 0;
    // Starts the stored or the default Photoshop installation; its outcome is not needed.
    virtual void checkDefaultPhotoshop() = 0;
    virtual QCoro::Task<BaseResponse<NewVersionEntity>> checkVersion(bool isUser) = 0;
    // The upgrade dialog, which a tap outside does not close.
    virtual void showUpgrade(NewVersionEntity entity) = 0;
    virtual void toast(const QString &text) = 0;
    virtual void centreToast(const QString &text) = 0;

    // The open tool windows' ids; empty when the host cannot be asked.
    virtual QCoro::Task<QList<int>> subWindowIds() = 0;
    // Calls `method` in a tool window without waiting for it.
    virtual void callWindow(int windowId, const QString &method, Json arguments) = 0;
    virtual void setAlwaysOnTop(bool on) = 0;

    // The dialog that adds an engine (a new default Stable Diffusion entry).
    virtual void openAddEngineDialog() = 0;
    // Registers the enabled hot keys of the file for this window: once per window process, or again
    // when forced.
    virtual QCoro::Task<> registerHotkeys(bool force) = 0;
    virtual QCoro::Task<> unregisterHotkeys() = 0;
};
