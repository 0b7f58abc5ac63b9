/*
 * Draws widgets into images, compares colours with a tolerance, and sets the design scale for a
 * test's duration.
 */
#include "ui_test_support.h"

#include "platform/screen_adapter2.h"

#include <QWidget>

#include <cstdlib>

namespace UiTestSupport {

QImage render(QWidget *widget)
{
    QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // Without DrawWindowBackground, places where nothing is painted stay transparent.
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image.convertToFormat(QImage::Format_ARGB32);
}

bool near(QColor actual, QColor expected, int tolerance)
{
    return std::abs(actual.red() - expected.red()) <= tolerance
           && std::abs(actual.green() - expected.green()) <= tolerance
           && std::abs(actual.blue() - expected.blue()) <= tolerance
           && std::abs(actual.alpha() - expected.alpha()) <= tolerance;
}

ScaleScope::ScaleScope(double factor)
{
    ScreenAdapter2::resetForTests();
    ScreenAdapter2::setUiFactor(factor);
}

// Goes back to the reset state, not to an earlier factor, so scopes must not be nested.
ScaleScope::~ScaleScope()
{
    ScreenAdapter2::resetForTests();
}

} // namespace UiTestSupport
