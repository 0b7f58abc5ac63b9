#pragma once

#include <QSizeF>
#include <QtGlobal>

#include <qcoro/qcorotask.h>

// One scale factor per window, from the primary display, so that an interface designed for a
// 1920 x 1056 working area keeps its proportions elsewhere. Each window process has its own.
class ScreenAdapter2 {
public:
    // Reads the primary display once per process and sets the scale for the window's design size.
    static QCoro::Task<> initialize(QSizeF designSize);
    // A window size in the units window management takes: Qt's logical pixels, on every system.
    // `pixelRatio` (a tool window made by the main window) changes nothing: see the definition.
    static QCoro::Task<QSizeF> calScaledWindowSize(QSizeF size, bool pixelRatio);

    // The scale for a window of `windowSize` on the primary display as it is now; 1.0 when the
    // display cannot be read or reports a size of 0 or less.
    static double scaleFor(QSizeF windowSize);

    static double scale();
    static double uiFactor();
    static void setUiFactor(double factor);
    static QSizeF screenSize();

    static void resetForTests();
};

// A design length on this window's display: x times the scale times the UI factor.
double sd(double x);

namespace DesignPixels {
// A design length in whole pixels, for fixed sizes, margins and spacings (`using DesignPixels::d;`).
inline int d(double units)
{
    return qRound(sd(units));
}
} // namespace DesignPixels
