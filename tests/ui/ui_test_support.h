#pragma once

#include <QColor>
#include <QImage>

class QWidget;

namespace UiTestSupport {

// The widget as drawn, at one image pixel per logical pixel.
QImage render(QWidget *widget);

// Whether two colours differ by at most `tolerance` in each channel.
bool near(QColor actual, QColor expected, int tolerance = 6);

// Holds the design scale (sd()) at `factor` for its lifetime.
class ScaleScope {
public:
    explicit ScaleScope(double factor);
    ~ScaleScope();
};

} // namespace UiTestSupport
