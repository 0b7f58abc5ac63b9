/*
 * Resizes and closes a top-level widget it does not own; once that widget is deleted, setSize
 * throws and close does nothing.
 */
#pragma once

#include "app/app_window_manager.h"

#include <QPointer>
#include <QWidget>

// The main window's own top-level widget, sized through WindowAdapter.
class WidgetAppWindowManager : public AppWindowManager {
public:
    explicit WidgetAppWindowManager(QWidget *window);

    QCoro::Task<> setSize(double height, double width, std::function<void()> callback, bool frameless) override;
    QCoro::Task<QSizeF> scaledWindowSize(QSizeF designSize) override;
    void close() override;

private:
    QPointer<QWidget> m_window;
};
