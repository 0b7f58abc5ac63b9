#include "app/widget_app_window_manager.h"

#include "platform/screen_adapter2.h"
#include "platform/window_adapter.h"

#include <stdexcept>

WidgetAppWindowManager::WidgetAppWindowManager(QWidget *window)
    : m_window(window)
{
}

QCoro::Task<> WidgetAppWindowManager::setSize(double height, double width, std::function<void()> callback,
                                              bool frameless)
{
    // A window that is already gone cannot be resized; the exchange ends here as a failed resize.
    if (!m_window)
        throw std::runtime_error("the main window is gone");
    co_await WindowAdapter::setSize(m_window, height, width, std::move(callback), frameless);
}

QCoro::Task<QSizeF> WidgetAppWindowManager::scaledWindowSize(QSizeF designSize)
{
    co_return co_await ScreenAdapter2::calScaledWindowSize(designSize, false);
}

void WidgetAppWindowManager::close()
{
    if (m_window)
        m_window->close();
}
