/*
 * Declares a window controller that stores nothing but its link to the host and a window id, so it
 * caches no window state and several instances can address the same window. The public operations
 * build their arguments with the private helpers and pass them to one common send method.
 */
#pragma once

#include "core/json_fwd.h"
#include "fleet/window_controller.h"

#include <memory>

class FleetEndpoint;

// The controller that sends each operation over the window-control channel.
class WindowControllerMainImpl : public WindowController {
public:
    WindowControllerMainImpl(std::shared_ptr<FleetEndpoint> channel, int windowId);

    // Answered from the stored id, without asking the host.
    int windowId() const override { return m_windowId; }

    QCoro::Task<> show() override;
    QCoro::Task<> focus() override;
    QCoro::Task<> close() override;
    QCoro::Task<> minimize() override;
    QCoro::Task<> maximize() override;
    QCoro::Task<> center() override;
    QCoro::Task<> setAsFrameless() override;
    QCoro::Task<> startDragging() override;
    QCoro::Task<> setAlwaysOnTop(bool isAlwaysOnTop) override;
    QCoro::Task<> showTitleBar(bool show) override;
    QCoro::Task<> setTitle(QString title) override;
    QCoro::Task<> setMinimumSize(QSizeF size) override;
    QCoro::Task<> setMaximumSize(QSizeF size) override;
    QCoro::Task<> setFrame(QRectF frame) override;
    QCoro::Task<bool> startResizing(SubWindowResizeEdge edge) override;

private:
    // `method` is the operation's name on the wire; the result is the host's raw answer, which
    // most operations here discard.
    QCoro::Task<Json> send(const char *method, Json arguments);
    // The map every operation with parameters starts with.
    Json withWindowId() const;
    Json withSize(const QSizeF &size) const;

    // Shared with the rest of the process, so a controller keeps its endpoint alive.
    std::shared_ptr<FleetEndpoint> m_channel;
    int m_windowId;
};
