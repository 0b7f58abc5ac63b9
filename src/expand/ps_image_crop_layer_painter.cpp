/*
 * Draws either the checkerboard under the picture or the outlines, dots and handle bars over it,
 * as the flag given to the constructor decides. The geometry is read from EditData at each paint,
 * so a painter can be made for a single call, as long as the data outlives it. The checkerboard is
 * cached in static variables shared by every instance, so painting belongs on one thread.
 */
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
{
}

void PSImageCropLayerPainter::paint(QPainter &painter, QSizeF) const
{
    // Both layers dereference cropRect without a test of their own and rely on this one.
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
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // The board is made in device pixels, rounded up so that it covers the frame: a width of 300.4
    // at a ratio of 1.5 is 450.6, so 451 are asked for. The source rectangle below keeps 450.6, so
    // the squares are not stretched.
    const QSize pixels(static_cast<int>(std::ceil(frame.width() * ratio)),
                       static_cast<int>(std::ceil(frame.height() * ratio)));
    const QImage &board = checkerboard(pixels, sd(5), ratio);
    // The board from its top-left corner: its last row and column end at the frame's edges.
    painter.drawImage(frame, board, QRectF(0, 0, frame.width() * ratio, frame.height() * ratio));
}

const QImage &PSImageCropLayerPainter::checkerboard(QSize pixels, double side, double ratio)
{
    // Some 17,000 squares fill a 900 x 600 frame, which takes longer to draw than a frame lasts;
    // the board is drawn once per square size and display and reused by every paint (on the UI
    // thread, like every paint of a window).
    static QImage board;
    static double boardSide = 0;
    static double boardRatio = 0;
    if (!board.isNull() && boardSide == side && boardRatio == ratio && board.width() >= pixels.width()
        && board.height() >= pixels.height())
        return board;
    // With the same square size and ratio the board only grows: one of 900 x 400 asked for 600 x
    // 700 becomes 900 x 700, so frames of changing shape soon stop causing redraws. Another square
    // size or ratio starts again from the size asked for.
    const QSize size = boardSide == side && boardRatio == ratio ? pixels.expandedTo(board.size()) : pixels;
    // At least one pixel, since an image without any is null and cannot be painted on.
    board = QImage(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    board.fill(Qt::white);
    boardSide = side;
    boardRatio = ratio;
    QPainter squares(&board);
    squares.scale(ratio, ratio);
    const double width = size.width() / ratio;
    const double height = size.height() / ratio;
    const int rows = static_cast<int>(std::ceil(height / side));
    const int columns = static_cast<int>(std::ceil(width / side));
    std::vector<QRectF> grey;
    grey.reserve(static_cast<size_t>(rows) * static_cast<size_t>(columns + 1) / 2);
    for (int i = 0; i < rows; ++i) {
        // Even rows start at column 1 and odd rows at column 0, which leaves the top-left square
        // white. Squares that run past the right or bottom edge are clipped.
        for (int j = (i % 2 == 0) ? 1 : 0; j < columns; j += 2)
            grey.emplace_back(j * side, i * side, side, side);
    }
    squares.setPen(Qt::NoPen);
    squares.setBrush(QColor::fromRgba(checkerGrey));
    squares.drawRects(grey.data(), static_cast<int>(grey.size()));
    return board;
}

// The handles come last and so cover the outlines and dots. Among them rightBottom2 is drawn last,
// matching the order in which GetCropFrameUI::hitAt prefers them; changing one order alone would
// let a press pick a bar that lies underneath.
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
        // With a roundness of 10, a 40 x 6 bar gets a radius of 3, and one 30 thick would keep 10.
        painter.drawRoundedRect(bar, r, r);
    }
}
