/*
 * Builds the shared inputs of the expand tests: a model laid out at a given size, a test picture
 * with known pixels, and a measure for comparing colours.
 */
#include "expand_fixture.h"

#include "platform/screen_adapter2.h"

#include <QPainter>

#include <algorithm>
#include <cstdlib>

namespace ExpandFixture {

Editor laidOut(QSizeF picture, QSizeF editor)
{
    ScreenAdapter2::resetForTests();
    Editor made;
    // The hooks copy the shared pointers, not `made`, so the model and the caller keep using the
    // same list and counter after the return.
    made.data = std::make_shared<EditData>(EditData::Hooks{
        [toasts = made.toasts](const QString &text) { toasts->append(text); },
        [redraws = made.redraws] { ++*redraws; },
    });
    made.data->psConfig.size = {picture.width(), picture.height()};
    made.data->initSize(editor);
    return made;
}

QImage quadrants(int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB32);
    QPainter painter(&picture);
    const int halfW = width / 2;
    const int halfH = height / 2;
    painter.fillRect(0, 0, halfW, halfH, QColor::fromRgba(topLeftColour));
    // The right and bottom parts take the remainder, so an odd width of 5 splits into 2 and 3 with
    // no unpainted column.
    painter.fillRect(halfW, 0, width - halfW, halfH, QColor::fromRgba(topRightColour));
    painter.fillRect(0, halfH, halfW, height - halfH, QColor::fromRgba(bottomLeftColour));
    painter.fillRect(halfW, halfH, width - halfW, height - halfH, QColor::fromRgba(bottomRightColour));
    return picture;
}

int channelDistance(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b)),
                     std::abs(qAlpha(a) - qAlpha(b))});
}

} // namespace ExpandFixture
