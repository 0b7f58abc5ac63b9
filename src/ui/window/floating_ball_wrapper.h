#pragma once

#include <QPixmap>

class QWidget;

// Draws the main window as what its display mode (GlobalConst::windowMode) asks for: the page,
// the floating ball, or nothing at all while the two are being switched.
class FloatingBallWrapper {
public:
    // The ball's picture is 70 x 70 screen pixels, not design units: the window is sized to it.
    static constexpr int ballSize = 70;

    // Takes `page`; in a mode other than the window mode the page is kept, hidden, inside the
    // answer, so that it comes back as it was. `ball` is the floating ball's picture.
    static QWidget *wrapPage(QWidget *page, const QPixmap &ball);
};
