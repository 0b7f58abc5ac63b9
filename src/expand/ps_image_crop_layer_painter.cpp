#include "expand/ps_image_crop_layer_painter.h"

#include "expand/edit_data.h"
#include "platform/screen_adapter2.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

PSImageCropLayerPainter::PSImageCropLayerPainter(const EditData &data, bool background)
    : m_data(data)
    , m_background(background)
    , m_frameOutline(QColor::fromRgba(frameBlue), sd(2))
    , m_handleFill(QColor::fromRgba(frameBlue))
    , m_pictureOutline(QColor(Qt::black), sd(1))
    , m_dotFill(QColor(Qt::black))
    , m_frameFill(QColor(Qt::white))
    , m_checkerFill(QColor::fromRgba(checkerGrey))
{
}

void PSImageCropLayerPainter::paint(QPainter &painter, QSizeF) const
{
    if (!m_data.cropRect)
        return;
    painter.save();
    if (m_background)
        paintBackground(painter);
    else
        paintOverlay(painter);
    painter.restore();
}

bool PSImageCropLayerPainter::shouldRepaint(const PSImageCropLayerPainter &previous) const
{
    return previous.m_background != m_background;
}

void PSImageCropLayerPainter::paintBackground(QPainter &painter) const
{
    const QRectF frame = m_data.toEditor(*m_data.cropRect);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(frame, m_frameFill);

    // Squares of sd(5), white first, the last row and column clipped at the frame's edges. Drawn
    // in one call: a 900 x 600 frame has some 17,000 grey squares.
    const double side = sd(5);
    const int rows = static_cast<int>(std::ceil(frame.height() / side));
    const int columns = static_cast<int>(std::ceil(frame.width() / side));
    std::vector<QRectF> squares;
    squares.reserve(static_cast<size_t>(rows) * static_cast<size_t>(columns + 1) / 2);
    for (int i = 0; i < rows; ++i) {
        const double top = frame.top() + i * side;
        const double bottom = std::min(frame.top() + (i + 1) * side, frame.bottom());
        for (int j = (i % 2 == 0) ? 1 : 0; j < columns; j += 2) {
            const double left = frame.left() + j * side;
            const double right = std::min(frame.left() + (j + 1) * side, frame.right());
            squares.emplace_back(QPointF(left, top), QPointF(right, bottom));
        }
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_checkerFill);
    painter.drawRects(squares.data(), static_cast<int>(squares.size()));
}

void PSImageCropLayerPainter::paintOverlay(QPainter &painter) const
{
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(m_frameOutline);
    painter.drawRect(m_data.toEditor(*m_data.cropRect));

    const QRectF picture = m_data.toEditor(m_data.imgRect);
    painter.setPen(m_pictureOutline);
    painter.drawRect(picture);

    painter.setPen(Qt::NoPen);
    painter.setBrush(m_dotFill);
    const double radius = m_data.cornerRadius;
    for (const QPointF &corner : {picture.topLeft(), picture.topRight(), picture.bottomRight(), picture.bottomLeft()})
        painter.drawEllipse(corner, radius, radius);

    painter.setBrush(m_handleFill);
    const double roundness = sd(10);
    for (const AnchorType anchor : {AnchorType::left, AnchorType::top, AnchorType::right, AnchorType::bottom,
                                    AnchorType::leftTop1, AnchorType::leftTop2, AnchorType::rightTop1,
                                    AnchorType::rightTop2, AnchorType::leftBottom1, AnchorType::leftBottom2,
                                    AnchorType::rightBottom1, AnchorType::rightBottom2}) {
        const QRectF bar = m_data.getGestureRect(anchor);
        // A radius above half the bar's thickness rounds its ends fully.
        const double r = std::min(roundness, std::min(bar.width(), bar.height()) / 2);
        painter.drawRoundedRect(bar, r, r);
    }
}
