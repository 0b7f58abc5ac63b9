/*
 * Holds the expand editor's geometry: the crop frame and the picture in editor units, and the two
 * factors, `outSizeRatio` and `zoom`, that turn lengths into output pixels. initSize() lays both
 * out once; after that gestures change them in start, update and end steps, with frame and scale
 * updates measured from the rectangle saved at the start. The end of a frame drag recentres frame
 * and picture and adjusts the zoom to fit the editor. Rectangles are kept without the editor's
 * margin, which is added when they are handed out. Without `cropRect` there is no layout and the
 * output size is 0 x 0.
 */
#include "expand/edit_data.h"

#include "core/log_x.h"
#include "core/rect_extension.h"
#include "platform/screen_adapter2.h"

#include <algorithm>
#include <cmath>

namespace {

// A side that geometry can be built on.
bool usableSide(double side)
{
    return std::isfinite(side) && side > 0;
}

bool usableRect(const QRectF &rect)
{
    return std::isfinite(rect.left()) && std::isfinite(rect.top()) && usableSide(rect.width())
        && usableSide(rect.height());
}

// Exact: QRectF's own comparison is fuzzy, and a step too small for it is still a change.
bool sameEdges(const QRectF &a, const QRectF &b)
{
    return a.left() == b.left() && a.top() == b.top() && a.right() == b.right() && a.bottom() == b.bottom();
}

QRectF scaledAbout(const QRectF &rect, double factor, QPointF alignment = {0, 0})
{
    return RectExtension::scale(rect, factor, alignment);
}

QString limitText(const char *prefix, double limit)
{
    return QString::fromUtf8(prefix) + QString::number(limit, 'f', 1);
}

} // namespace

EditData::EditData(Hooks hooks)
    : handleSize(sd(30), sd(7))
    , cornerRadius(sd(3))
    , m_hooks(std::move(hooks))
{
}

double EditData::margin() const
{
    return handleSize.height() / 2 + 30;
}

double EditData::minUISize() const
{
    return minPx / outSizeRatio * zoom;
}

double EditData::maxUISize() const
{
    // At zoom 1 this is the first frame's long side, because `outSizeRatio` maps that side to
    // `maxPx`; at zoom 0.5 it is half of it.
    return maxPx / outSizeRatio * zoom;
}

void EditData::initSize(QSizeF size)
{
    LogX::d(QStringLiteral("AA->initSize ") + (cropRect ? QStringLiteral("true") : QStringLiteral("false")));
    if (cropRect)
        return;

    const double m = margin();
    const QRectF frame(0, 0, size.width() - 2 * m, size.height() - 2 * m);
    const QList<double> &picture = psConfig.size;
    // An editor laid out at 0 x 0, or a picture side of 0 from a lenient config, would give
    // geometry that is not a number and stays so through every later step.
    if (!usableRect(frame) || picture.size() < 2 || !usableSide(picture[0]) || !usableSide(picture[1])) {
        m_failedLayout = LayoutInputs{size, picture};
        LogX::w(QStringLiteral("expand editor: no layout for an editor of ") + QString::number(size.width()) + QLatin1Char('x')
                + QString::number(size.height()) + QStringLiteral(" and a picture of ")
                + QString::number(picture.value(0)) + QLatin1Char('x') + QString::number(picture.value(1)));
        return;
    }

    canvasSize = size;
    cropRect = frame;
    oriCropRect = frame;
    const double frameW = frame.width();
    const double frameH = frame.height();
    // The first frame's long side stands for the largest output: if `maxPx` is ten times that
    // side, one editor unit is ten output pixels at zoom 1.
    outSizeRatio = maxPx / std::max(frameW, frameH);

    const double pictureW = picture[0];
    const double pictureH = picture[1];
    const double aspect = pictureW / pictureH;
    // The picture is first fitted into the frame. A frame of 800 x 600 is wider in proportion than
    // a square picture, so the height decides and the picture takes 600 x 600, starting 100 from
    // the left.
    const bool byHeight = frameW / frameH > aspect;
    const QRectF fitted = byHeight ? QRectF((frameW - frameH * aspect) / 2, 0, frameH * aspect, frameH)
                                   : QRectF(0, (frameH - frameW / aspect) / 2, frameW, frameW / aspect);

    // One picture pixel is one output pixel.
    zoom = 1.0;
    imgRect = scaledAbout(fitted, pictureH / outSizeRatio / fitted.height());
    // Saved before the adjustment below, so that a picture enlarged or reduced there counts as
    // scaled against this rectangle.
    oriImgRect = imgRect;

    const double extent = byHeight ? frameH : frameW;
    // Measured along the side that touched the frame: a picture under 30% of the frame is brought
    // up to 30%, and one over `maxPx` is brought down to 80%.
    const double lo = convertUIToPx(0.3 * extent);
    const double hi = convertUIToPx(0.8 * extent);
    const double own = byHeight ? pictureH : pictureW;
    std::optional<double> target;
    if (own < lo)
        target = lo;
    else if (own > maxPx)
        target = hi;
    if (target) {
        onImgDragScaleStart(AnchorType::center);
        // The gesture starts from a factor of 1, so the step is the wanted factor less 1: from 300
        // px to 1200 px it is 3. A reduction that would push the shorter side under `minPx` is
        // refused there.
        onImgDragScaleUpdate(*target / own - 1);
        onImgDragScaleEnd();
    }

    // The first frame is drawn around the picture, within the size limits. Unless the size is
    // already right, this also runs the end of a frame drag, which centres the frame and sets the
    // zoom.
    setTargetSize(std::min(convertUIToPx(imgRect.width()), maxPx), std::min(convertUIToPx(imgRect.height()), maxPx));

    // Extreme proportions (a picture a million times wider than tall) can still overflow.
    if (!usableRect(*cropRect) || !usableRect(imgRect) || !std::isfinite(zoom) || !(zoom > 0)) {
        LogX::w(QStringLiteral("expand editor: the layout gave no usable frame"));
        cropRect.reset();
        m_failedLayout = LayoutInputs{size, picture};
        return;
    }
    m_failedLayout.reset();
}

bool EditData::failedBefore(QSizeF editor) const
{
    // Exact: a layout is retried for any other size, however near.
    return m_failedLayout && m_failedLayout->editor.width() == editor.width()
        && m_failedLayout->editor.height() == editor.height() && m_failedLayout->picture == psConfig.size;
}

bool EditData::checkNeedResetSize(double width, double height)
{
    if (resizing != 0)
        return false;
    // A layout that failed fails again with the same sizes: the editor would lay out, ask for a
    // redraw and lay out again for ever. Only another size or picture is worth a new try.
    if (!cropRect)
        return !failedBefore(QSizeF(width, height));
    if (width == canvasSize.width() && height == canvasSize.height())
        return false;
    cropRect.reset();
    return true;
}

QSizeF EditData::getOutImgSize() const
{
    if (!cropRect)
        return QSizeF(0, 0);
    // The unit conversions leave noise (1023.9999999999999 for 1024), which the engine size's
    // rounding up to a multiple of 8 would turn into 8 more rows: no pixel size needs more than
    // six decimals.
    const auto clean = [](double pixels) { return std::round(pixels * 1e6) / 1e6; };
    return QSizeF(clean(std::min(convertUIToPx(cropRect->width()), maxPx)),
                  clean(std::min(convertUIToPx(cropRect->height()), maxPx)));
}

bool EditData::setTargetSize(double width, double height)
{
    if (!cropRect)
        return false;
    const QSizeF out = getOutImgSize();
    if (out.width() == width && out.height() == height)
        return false;
    if (width > maxPx || height > maxPx)
        toast(largestSizeText());
    if (width < minPx || height < minPx)
        toast(smallestSizeText());

    const double newW = convertPxToUI(std::clamp(width, minPx, maxPx));
    const double newH = convertPxToUI(std::clamp(height, minPx, maxPx));
    const QRectF frame = *cropRect;
    // onCropDragEnd() compares the new frame with this one to decide whether the zoom has to
    // change.
    dragOriginCropRect = frame;
    const double dw = newW - frame.width();
    const double dh = newH - frame.height();
    if (dw == 0 && dh == 0)
        return false;
    // Half of the change goes to each side, so the centre stays in place: 100 more units of width
    // move the left edge by 50.
    cropRect = QRectF(frame.left() - dw / 2, frame.top() - dh / 2, frame.width() + dw, frame.height() + dh);
    onCropDragEnd();
    return true;
}

double EditData::convertUIToPx(double length) const
{
    // At ten pixels per unit and zoom 0.5, 100 units are 2000 px: a zoomed-out frame covers more
    // pixels with the same length. convertPxToUI() is the reverse, 2000 * 0.5 / 10 = 100.
    return length * outSizeRatio / zoom;
}

double EditData::convertPxToUI(double pixels) const
{
    return pixels * zoom / outSizeRatio;
}

void EditData::onCropDragStart(AnchorType anchor, QPointF pointer)
{
    dragAnchor = anchor;
    dragOriginOffset = pointer;
    // moveUpdate() measures from this frame, so it expects the whole displacement since the start,
    // not the part since the last event.
    dragOriginCropRect = cropRect;
}

void EditData::moveUpdate(AnchorType anchor, QPointF displacement)
{
    if (dragAnchor && *dragAnchor != anchor)
        return;
    if (!cropRect)
        return;
    const QRectF s = dragOriginCropRect.value_or(*cropRect);
    // For a frame from 100 to 500 with limits of 50 and 600, the left edge can go from -100 to
    // 450: a displacement of 420 asks for 520 and stops at 450.
    const double minUI = minUISize();
    const double maxUI = maxUISize();
    // The inner bound (the smallest side) first, the outer (the largest side) last; the opposite
    // edge stays where it was when the drag began.
    const double left = Anchors::movesLeft(anchor)
        ? std::max(s.right() - maxUI, std::min(s.left() + displacement.x(), s.right() - minUI))
        : s.left();
    const double top = Anchors::movesTop(anchor)
        ? std::max(s.bottom() - maxUI, std::min(s.top() + displacement.y(), s.bottom() - minUI))
        : s.top();
    const double right = Anchors::movesRight(anchor)
        ? std::min(s.left() + maxUI, std::max(s.right() + displacement.x(), s.left() + minUI))
        : s.right();
    const double bottom = Anchors::movesBottom(anchor)
        ? std::min(s.top() + maxUI, std::max(s.bottom() + displacement.y(), s.top() + minUI))
        : s.bottom();
    const QRectF frame(QPointF(left, top), QPointF(right, bottom));
    const bool changed = !sameEdges(frame, *cropRect);
    cropRect = frame;
    if (changed && m_hooks.redraw)
        m_hooks.redraw();
}

void EditData::onCropDragEnd()
{
    if (cropRect) {
        const QRectF origin = oriCropRect;
        const QRectF start = dragOriginCropRect.value_or(*cropRect);
        QRectF frame = *cropRect;
        const QPointF shift = origin.center() - frame.center();
        frame.translate(shift);
        imgRect.translate(shift);

        // Only the side along the first frame's shorter dimension is checked, and only when the
        // change moved it: the other side cannot pass the first frame, its limit being the first
        // frame's long side at this zoom.
        const QSizeF atZoomOne = frame.size() / zoom;
        double factor = 1;
        // Take a first frame 400 wide and 600 high at zoom 1. Widened to 500, the frame gets zoom
        // 400 / 500 = 0.8 and is drawn 400 wide again, for the same output pixels. Narrowed to 200
        // from there, it measures 250 at zoom 1, fits, and returns to zoom 1 at 250 units. The
        // zoom set here cannot exceed 1, and a change of one unit or less leaves it alone.
        if (!(origin.width() > origin.height())) {
            if (std::fabs(start.width() - frame.width()) > 1) {
                const double w1 = std::min(origin.width(), atZoomOne.width());
                zoom = w1 / atZoomOne.width();
                factor = w1 / frame.width();
            }
        } else if (std::fabs(start.height() - frame.height()) > 1) {
            const double h1 = std::min(origin.height(), atZoomOne.height());
            zoom = h1 / atZoomOne.height();
            factor = h1 / frame.height();
        }
        // Each about its own centre: an off-centre picture keeps its distance from the frame's
        // centre in editor units.
        cropRect = scaledAbout(frame, factor);
        imgRect = scaledAbout(imgRect, factor);
        // Scaled along with the picture, so that the ratio of the two widths tells how far the
        // picture was scaled, without the zoom.
        oriImgRect = scaledAbout(oriImgRect, factor);
        // There is no displacement: the call only brings the picture's centre back inside the
        // changed frame.
        onImgMove(imgRect, QPointF());
    }
    dragAnchor.reset();
    dragOriginOffset.reset();
    dragOriginCropRect.reset();
}

void EditData::onImgMoveStart(QPointF pointer)
{
    imgDragOriginOffset = pointer;
    imgDragOriginRect = imgRect;
}

void EditData::onImgMove(QRectF start, QPointF displacement)
{
    if (!cropRect)
        return;
    const QRectF &frame = *cropRect;
    const double w = start.width();
    const double h = start.height();
    // The lower bound first, then the upper: the picture's centre may reach the frame's edges but
    // not leave the frame.
    double left = std::max(start.left() + displacement.x(), frame.left() - w / 2);
    // In a frame from 0 to 400 a picture 100 wide can have its left edge from -50 to 350.
    left = std::min(left, frame.right() - w / 2);
    double top = std::max(start.top() + displacement.y(), frame.top() - h / 2);
    top = std::min(top, frame.bottom() - h / 2);
    imgRect = QRectF(left, top, w, h);
}

void EditData::onImgMoveEnd()
{
    imgDragOriginOffset.reset();
    imgDragOriginRect.reset();
}

void EditData::onImgDragScaleStart(AnchorType anchor)
{
    scaleAnchor = anchor;
    scaleOriginRect = imgRect;
    imgRectTempScale = 1.0;
}

void EditData::onImgDragScaleUpdate(double step)
{
    if (!scaleOriginRect || !scaleAnchor)
        return;
    const QRectF origin = *scaleOriginRect;
    // Steps add up on the rectangle saved at the start: 0.1 and then 0.2 give 1.3 times that
    // rectangle, not 1.1 x 1.2.
    const double factor = imgRectTempScale + step;
    // Only a reduction is tested, so a picture that is already too small can still grow. A refused
    // step is not added to the factor, and the next one starts from the last accepted size.
    if (step < 0 && convertUIToPx(std::min(origin.width(), origin.height()) * factor) < minPx) {
        toast(smallestScaleText());
        return;
    }
    imgRectTempScale = factor;
    // The point that stays: the opposite corner, or the centre.
    std::optional<QPointF> fixed;
    switch (*scaleAnchor) {
    case AnchorType::center: fixed = QPointF(0, 0); break;
    case AnchorType::leftTop: fixed = QPointF(1, 1); break;
    case AnchorType::rightTop: fixed = QPointF(-1, 1); break;
    case AnchorType::rightBottom: fixed = QPointF(-1, -1); break;
    case AnchorType::leftBottom: fixed = QPointF(1, -1); break;
    default: break;
    }
    if (fixed)
        imgRect = scaledAbout(origin, factor, *fixed);
}

void EditData::onImgDragScaleEnd()
{
    scaleAnchor.reset();
    scaleOriginRect.reset();
    imgRectTempScale = 0.0;
    onImgMove(imgRect, QPointF());
}

double EditData::scaleStep(QPointF inBox, double travel) const
{
    if (!scaleAnchor || !scaleOriginRect || !Anchors::isPictureCorner(*scaleAnchor))
        return 0;
    const AnchorType anchor = *scaleAnchor;
    const QPointF point = convertToImgOffsetInDrag(inBox, anchor);
    // The step is positive when the pointer is away from the picture. Above the line is outward
    // for the two top corners and inward for the bottom ones, hence the second sign.
    const double sign = getFuncY(anchor, point) > point.y() ? 1 : -1;
    const double direction = anchor == AnchorType::leftTop || anchor == AnchorType::rightTop ? 1 : -1;
    // The step is relative to the picture's height at the start: at half the first frame's height
    // the same travel gives twice the step, so a small and a large picture grow by the same number
    // of units.
    return sign * std::fabs(travel) / ((scaleOriginRect->height() / oriCropRect.height()) * scaleTravel) * direction;
}

// Gives the y, at the point's x, of the line through the corner parallel to the diagonal that
// misses it. For a picture from 0, 0 to 200, 100 and its top left corner, `k` is 0.5: at x = -10
// the line is at 5, so a point at y = -10 lies above it, outside the picture.
double EditData::getFuncY(AnchorType anchor, QPointF point) const
{
    const QRectF &r = imgRect;
    double k = 0;
    QPointF corner;
    switch (anchor) {
    case AnchorType::leftTop:
    case AnchorType::rightBottom:
        k = (r.top() - r.bottom()) / (r.left() - r.right());
        corner = anchor == AnchorType::leftTop ? r.topLeft() : r.bottomRight();
        break;
    case AnchorType::rightTop:
    case AnchorType::leftBottom:
        k = (r.top() - r.bottom()) / (r.right() - r.left());
        corner = anchor == AnchorType::rightTop ? r.topRight() : r.bottomLeft();
        break;
    default:
        return 0;
    }
    return -k * point.x() + (corner.y() + k * corner.x());
}

QPointF EditData::convertToImgOffsetInDrag(QPointF inBox, AnchorType anchor) const
{
    if (!scaleOriginRect)
        return {};
    const QRectF &r = *scaleOriginRect;
    switch (anchor) {
    case AnchorType::leftTop: return r.topLeft() + inBox;
    case AnchorType::rightTop: return r.topRight() + inBox;
    case AnchorType::rightBottom: return r.bottomRight() + inBox;
    case AnchorType::leftBottom: return r.bottomLeft() + inBox;
    default: return {};
    }
}

QRectF EditData::getGestureRect(AnchorType anchor) const
{
    if (!cropRect)
        return {};
    const double w = handleSize.width();
    const double h = handleSize.height();
    const double m = margin();
    const QRectF &f = *cropRect;
    const double l = f.left() + m;
    const double t = f.top() + m;
    const double r = f.right() + m;
    const double b = f.bottom() + m;
    const double cx = f.center().x() + m;
    const double cy = f.center().y() + m;
    // Edge handles are centred on the frame line; each corner is an L of two bars.
    switch (anchor) {
    case AnchorType::left: return QRectF(l - h / 2, cy - w / 2, h, w);
    case AnchorType::right: return QRectF(r - h / 2, cy - w / 2, h, w);
    case AnchorType::top: return QRectF(cx - w / 2, t - h / 2, w, h);
    case AnchorType::bottom: return QRectF(cx - w / 2, b - h / 2, w, h);
    // The first bar of a corner lies flat and the second stands; both reach half a thickness past
    // the frame line, so they share the corner's square.
    case AnchorType::leftTop1: return QRectF(l - h / 2, t - h / 2, w, h);
    case AnchorType::leftTop2: return QRectF(l - h / 2, t - h / 2, h, w);
    case AnchorType::rightTop1: return QRectF(r + h / 2 - w, t - h / 2, w, h);
    case AnchorType::rightTop2: return QRectF(r - h / 2, t - h / 2, h, w);
    case AnchorType::leftBottom1: return QRectF(l - h / 2, b - h / 2, w, h);
    case AnchorType::leftBottom2: return QRectF(l - h / 2, b + h / 2 - w, h, w);
    case AnchorType::rightBottom1: return QRectF(r + h / 2 - w, b - h / 2, w, h);
    case AnchorType::rightBottom2: return QRectF(r - h / 2, b + h / 2 - w, h, w);
    default: return {};
    }
}

QRectF EditData::GetImageGestureRect(AnchorType anchor) const
{
    QPointF corner;
    switch (anchor) {
    case AnchorType::leftTop: corner = imgRect.topLeft(); break;
    case AnchorType::rightTop: corner = imgRect.topRight(); break;
    case AnchorType::rightBottom: corner = imgRect.bottomRight(); break;
    default: corner = imgRect.bottomLeft(); break;
    }
    const double m = margin();
    const double side = 2 * cornerRadius;
    return QRectF(corner.x() + m - cornerRadius, corner.y() + m - cornerRadius, side, side);
}

QRectF EditData::getRectOut(int type, int guideStep) const
{
    if (!cropRect)
        return {};
    const double grow = handleSize.height() / 2;
    // Step 0 takes the picture; any other step takes the crop frame, widened by half a handle's
    // thickness so that its handles lie inside.
    const QRectF base = guideStep == 0 ? imgRect : cropRect->adjusted(-grow, -grow, grow, grow);
    const double m = margin();
    const double width = canvasSize.width();
    const double left = base.left() + m;
    const double top = base.top() + m;
    const double right = base.right() + m;
    const double bottom = base.bottom() + m;
    switch (type) {
    case 0: return QRectF(QPointF(left, top), QPointF(right, bottom));
    // Types 1 to 4 surround the rectangle of type 0: above and below take the full width, left and
    // right only the height between them, so no two overlap. The lower one runs far down, so the
    // editor's height is not needed.
    case 1: return QRectF(QPointF(0, 0), QPointF(width, top));
    case 2: return QRectF(QPointF(0, bottom), QPointF(width, bottom + 100000));
    case 3: return QRectF(QPointF(0, top), QPointF(left, bottom));
    case 4: return QRectF(QPointF(right, top), QPointF(width, bottom));
    default: return {};
    }
}

QRectF EditData::toEditor(const QRectF &rect) const
{
    const double m = margin();
    return rect.translated(m, m);
}

QString EditData::largestSizeText()
{
    return limitText("允许的最大扩图范围为 ", maxPx);
}

QString EditData::smallestSizeText()
{
    return limitText("允许的最小扩图范围为 ", minPx);
}

QString EditData::smallestScaleText()
{
    return QStringLiteral("已经缩放到最小了");
}

void EditData::toast(const QString &text) const
{
    if (m_hooks.toast)
        m_hooks.toast(text);
}
