/*
 * Turns the editor's geometry into pixel boxes at a given scale and renders the frame's part of
 * the scene from them. The constructor fixes the picture's box and the rounded cut; after that
 * nothing changes. For the extended picture, sourceRegion tells which pixels are needed, regionBox
 * where they belong, and render draws them there, so the same region and size must go through all
 * three steps.
 */
#include "expand/get_crop_frame_ui_capture.h"

#include "expand/edit_data.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// std::round takes halves away from zero.
int rounded(double value)
{
    return static_cast<int>(std::round(value));
}

} // namespace

GetCropFrameUICapture::GetCropFrameUICapture(const EditData &data, double scale, bool mask)
    : m_mask(mask)
{
    if (!data.cropRect)
        return;
    const auto inCanvas = [&](const QRectF &rect) {
        const QRectF editor = data.toEditor(rect);
        return QRectF(editor.left() * scale, editor.top() * scale, editor.width() * scale, editor.height() * scale);
    };
    m_frame = inCanvas(*data.cropRect);
    m_picture = inCanvas(data.imgRect);
    const double width = data.cropRect->width() * scale;
    const double height = data.cropRect->height() * scale;
    // Converting a double outside the range of int is undefined, so the values are checked first.
    // If one fails, or there is no frame, the cut stays empty and render returns a null image. A
    // left edge of 20.5 rounds to 21.
    if (std::isfinite(m_frame.left()) && std::isfinite(m_frame.top()) && std::isfinite(width) && std::isfinite(height)
        && std::fabs(m_frame.left()) < 1e9 && std::fabs(m_frame.top()) < 1e9 && width < 1e9 && height < 1e9)
        m_cut = QRect(rounded(m_frame.left()), rounded(m_frame.top()), rounded(width), rounded(height));
}

QColor GetCropFrameUICapture::background() const
{
    return m_mask ? QColor(Qt::white) : QColor::fromRgba(fillGrey);
}

QRect GetCropFrameUICapture::sourceRegion(QSize size) const
{
    const QRectF visible = m_picture.intersected(QRectF(m_cut));
    if (visible.isEmpty() || size.isEmpty() || m_picture.isEmpty())
        return {};
    // Picture pixels per canvas pixel. With perX 4, a visible span from 10.3 to 50.6 right of the
    // picture's left edge becomes 41.2 to 202.4, widened to 41 to 203: 162 columns.
    const double perX = size.width() / m_picture.width();
    const double perY = size.height() / m_picture.height();
    const int left = std::clamp(static_cast<int>(std::floor((visible.left() - m_picture.left()) * perX)), 0, size.width());
    const int top = std::clamp(static_cast<int>(std::floor((visible.top() - m_picture.top()) * perY)), 0, size.height());
    const int right = std::clamp(static_cast<int>(std::ceil((visible.right() - m_picture.left()) * perX)), 0, size.width());
    const int bottom = std::clamp(static_cast<int>(std::ceil((visible.bottom() - m_picture.top()) * perY)), 0, size.height());
    if (right <= left || bottom <= top)
        return {};
    return QRect(QPoint(left, top), QSize(right - left, bottom - top));
}

// The way back from sourceRegion, with the cut's origin taken off. At 0.25 canvas pixels per
// picture pixel, column 41 starts at 10.25, not 10.3, so the box may begin slightly outside the
// cut; the canvas clips that.
QRectF GetCropFrameUICapture::regionBox(QRect region, QSize size) const
{
    if (size.isEmpty())
        return {};
    const double unitX = m_picture.width() / size.width();
    const double unitY = m_picture.height() / size.height();
    return QRectF(m_picture.left() + region.left() * unitX - m_cut.left(),
                  m_picture.top() + region.top() * unitY - m_cut.top(), region.width() * unitX,
                  region.height() * unitY);
}

QImage GetCropFrameUICapture::render(const QImage &part, QRectF partBox) const
{
    if (m_cut.isEmpty())
        return {};
    QImage canvas(m_cut.size(), QImage::Format_RGB32);
    if (canvas.isNull())
        return {};
    canvas.setDevicePixelRatio(1.0);
    canvas.fill(background());
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    if (m_mask)
        painter.fillRect(m_picture.translated(-m_cut.topLeft()), Qt::black);
    else if (!part.isNull())
        painter.drawImage(partBox, part, QRectF(part.rect()));
    // Left to its destructor, the painter would still be active on the canvas when the return
    // value is made.
    painter.end();
    return canvas;
}
