#pragma once

#include "fleet/window_controller.h"

// A window controller that only counts the calls the tests look at. Header only: the test
// support library does not link the window host, the tests that use this do.
class RecordingWindowController : public WindowController {
public:
    explicit RecordingWindowController(int id = 60)
        : m_id(id)
    {
    }

    int focused = 0;
    int closed = 0;
    int dragged = 0;

    int windowId() const override { return m_id; }
    QCoro::Task<> show() override { co_return; }
    QCoro::Task<> focus() override
    {
        ++focused;
        co_return;
    }
    QCoro::Task<> close() override
    {
        ++closed;
        co_return;
    }
    QCoro::Task<> minimize() override { co_return; }
    QCoro::Task<> maximize() override { co_return; }
    QCoro::Task<> center() override { co_return; }
    QCoro::Task<> setAsFrameless() override { co_return; }
    QCoro::Task<> startDragging() override
    {
        ++dragged;
        co_return;
    }
    QCoro::Task<> setAlwaysOnTop(bool) override { co_return; }
    QCoro::Task<> showTitleBar(bool) override { co_return; }
    QCoro::Task<> setTitle(QString) override { co_return; }
    QCoro::Task<> setMinimumSize(QSizeF) override { co_return; }
    QCoro::Task<> setMaximumSize(QSizeF) override { co_return; }
    QCoro::Task<> setFrame(QRectF) override { co_return; }
    QCoro::Task<bool> startResizing(SubWindowResizeEdge) override { co_return false; }

private:
    int m_id;
};
