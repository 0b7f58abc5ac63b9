/*
 * Asks Qt for the primary screen anew at each call; without a screen there is no size and the
 * ratio falls back to 1.0.
 */
#include "platform/qt_display_info.h"

#include <QGuiApplication>
#include <QScreen>

std::optional<QSizeF> QtDisplayInfo::primaryDisplaySize() const
{
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen || screen->size().isEmpty())
        return std::nullopt;
    return QSizeF(screen->size());
}

double QtDisplayInfo::devicePixelRatio() const
{
    QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->devicePixelRatio() : 1.0;
}
