/*
 * Paints the expand editor and turns mouse drags into changes of the shared EditData, which holds
 * the frame and picture geometry. A press stores a Gesture with what hitAt found, the first move
 * calls begin, that move and later ones call step, and the release calls end, so the model sees
 * start, updates and end in that order. Painting reads the same geometry back and puts the picture
 * between two painter layers. The picture comes from setPicture, which decodes on another thread,
 * or from setPreview, and m_pictureTicket decides which result counts.
 */
#include "expand/get_crop_frame_ui.h"

#include "core/error_guard.h"
#include "expand/edit_data.h"
#include "expand/i_crop_frame_host.h"
#include "expand/ps_image_crop_layer_painter.h"
#include "picture/picture_region.h"
#include "platform/screen_adapter2.h"
#include "ui/controls/common_tap.h"
#include "ui/pictures/picture_icon.h"

#include <QMouseEvent>
#include <QPainter>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <cmath>

namespace {

// The picture for display, no larger than `maxSide` on its long side: an 8192 px picture is never
// held whole.
QImage decodePreview(const QString &path, int maxSide)
{
    const QSize size = PictureRegion::sizeOf(path);
    if (!size.isValid())
        return {};
    // Pictures are shrunk but not enlarged: with a limit of 2048, 8192 x 4096 becomes 2048 x 1024,
    // while 1000 x 800 keeps its size.
    const QSize shown = size.width() > maxSide || size.height() > maxSide
        ? size.scaled(maxSide, maxSide, Qt::KeepAspectRatio)
        : size;
    return PictureRegion::read(path, QRect(QPoint(), size), shown);
}

QRectF grown(const QRectF &rect, double by)
{
    return rect.adjusted(-by, -by, by, by);
}

} // namespace

GetCropFrameUI::GetCropFrameUI(std::shared_ptr<EditData> data, ICropFrameHost &host, const QPixmap &helpIcon,
                               QWidget *parent)
    : QWidget(parent)
    , m_data(std::move(data))
    , m_host(host)
{
    setMouseTracking(true);
    // Qt does not clear the widget before a paint, so paintEvent must cover all of it; its first
    // fill does.
    setAttribute(Qt::WA_OpaquePaintEvent);
    const int side = static_cast<int>(std::round(sd(20)));
    m_help = new CommonTap([this] { m_host.openHelp(); }, new PictureIcon(helpIcon, QSize(side, side)), this);
    m_help->setObjectName(QStringLiteral("expandHelp"));
    m_help->setCursor(Qt::PointingHandCursor);
    m_help->resize(side, side);
    placeChildren();
}

void GetCropFrameUI::setPicture(const QString &path)
{
    // A finished decode is kept only if its number is still the latest. Two calls in a row take 1
    // and 2, and the result of 1 is dropped even if it arrives last.
    const quint64 ticket = ++m_pictureTicket;
    const QPointer<GetCropFrameUI> self(this);
    ErrorGuard::spawn("GetCropFrameUI::setPicture", [self, path, ticket]() -> QCoro::Task<> {
        // A named future: GCC 12 destroys the captures of a temporary lambda inside co_await twice.
        QFuture<QImage> decoding = QtConcurrent::run([path] { return decodePreview(path, previewMaxSide); });
        QImage picture = co_await decoding;
        // The editor may be gone when decoding ends, so the pointer is tested before the ticket is
        // read through it.
        if (!self || self->m_pictureTicket != ticket)
            co_return;
        self->setPreview(std::move(picture));
    });
}

void GetCropFrameUI::setPreview(QImage picture)
{
    // Counting up here too makes a decode that is still running stale, so it cannot replace this
    // picture later.
    ++m_pictureTicket;
    m_picture = std::move(picture);
    QWidget::update();
    emit pictureLoaded();
}

void GetCropFrameUI::setOverlay(QWidget *overlay)
{
    m_overlay = overlay;
    if (overlay)
        overlay->setParent(this);
    placeChildren();
    // setParent hides a widget, so it is shown again here, once it has its place and size.
    if (overlay)
        overlay->show();
}

bool GetCropFrameUI::relayout()
{
    if (!m_data->checkNeedResetSize(width(), height()))
        return false;
    m_data->initSize(QSizeF(size()));
    m_host.refresh();
    QWidget::update();
    return true;
}

std::optional<GetCropFrameUI::Hit> GetCropFrameUI::hitAt(QPointF point) const
{
    if (!m_data->hasFrame())
        return std::nullopt;
    // Walked backwards because later handles lie on top: where boxes overlap, the first match is
    // the bar painted last.
    for (auto it = Anchors::frameHandles.rbegin(); it != Anchors::frameHandles.rend(); ++it) {
        const Hit hit{HitKind::frameHandle, *it};
        if (hitBox(hit).contains(point))
            return hit;
    }
    for (auto it = Anchors::pictureCorners.rbegin(); it != Anchors::pictureCorners.rend(); ++it) {
        const Hit hit{HitKind::pictureCorner, *it};
        if (hitBox(hit).contains(point))
            return hit;
    }
    if (m_data->toEditor(m_data->imgRect).contains(point))
        return Hit{HitKind::picture, AnchorType::center};
    return std::nullopt;
}

// Handles and corners get a margin around the model's rectangle to make them easier to grab. If
// sd(10) is 10, a 40 x 6 handle box becomes 50 x 16. The picture gets no margin.
QRectF GetCropFrameUI::hitBox(const Hit &hit) const
{
    switch (hit.kind) {
    case HitKind::frameHandle: return grown(m_data->getGestureRect(hit.anchor), sd(10) / 2);
    case HitKind::pictureCorner: return grown(m_data->GetImageGestureRect(hit.anchor), sd(5) / 2);
    case HitKind::picture: return m_data->toEditor(m_data->imgRect);
    }
    return {};
}

void GetCropFrameUI::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgba(groundColour));
    if (!m_data->hasFrame())
        return;
    PSImageCropLayerPainter(*m_data, true).paint(painter, QSizeF(size()));
    paintPicture(painter);
    PSImageCropLayerPainter(*m_data, false).paint(painter, QSizeF(size()));
}

void GetCropFrameUI::paintPicture(QPainter &painter) const
{
    if (m_picture.isNull())
        return;
    // Only the part that shows is drawn: the user may scale the picture far beyond the editor,
    // and nothing of its scaled size is ever made.
    const QRectF placed = m_data->toEditor(m_data->imgRect);
    const QRectF shown = placed.intersected(QRectF(rect()));
    // A placed box of zero width or height also ends here, before the divisions below.
    if (shown.isEmpty())
        return;
    // Picture pixels per editor unit. A picture 2000 px wide placed from -500 to 500 has perX 2,
    // so its visible part from 0 to 500 reads source pixels 1000 to 2000.
    const double perX = m_picture.width() / placed.width();
    const double perY = m_picture.height() / placed.height();
    const QRectF source((shown.left() - placed.left()) * perX, (shown.top() - placed.top()) * perY,
                        shown.width() * perX, shown.height() * perY);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(shown, m_picture, source);
    painter.restore();
}

void GetCropFrameUI::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeChildren();
    relayout();
}

void GetCropFrameUI::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || m_gesture)
        return;
    const QPointF pointer = event->position();
    const std::optional<Hit> hit = hitAt(pointer);
    if (!hit)
        return;
    // The box's corner is taken now because the box moves with the drag; step measures the scaling
    // of a picture corner from this fixed point.
    m_gesture = Gesture{*hit, pointer, pointer, hitBox(*hit).topLeft()};
}

void GetCropFrameUI::mouseMoveEvent(QMouseEvent *event)
{
    const QPointF pointer = event->position();
    if (!m_gesture) {
        const std::optional<Hit> hit = hitAt(pointer);
        if (hit && hit->kind != HitKind::picture)
            setCursor(Qt::PointingHandCursor);
        else
            unsetCursor();
        return;
    }
    if (!m_gesture->started) {
        m_gesture->started = true;
        begin(*m_gesture);
    }
    step(*m_gesture, pointer);
}

void GetCropFrameUI::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_gesture)
        return;
    // The gesture is cleared before end runs, so whatever the host does in response finds no drag
    // in progress.
    const Gesture gesture = *m_gesture;
    m_gesture.reset();
    if (gesture.started)
        end(gesture);
}

// Handle and picture drags start from the press point, not from the first move, so the way covered
// before that move still counts.
void GetCropFrameUI::begin(Gesture &gesture)
{
    switch (gesture.hit.kind) {
    case HitKind::frameHandle:
        m_data->onCropDragStart(gesture.hit.anchor, gesture.press);
        break;
    case HitKind::pictureCorner:
        m_data->onImgDragScaleStart(gesture.hit.anchor);
        break;
    case HitKind::picture:
        m_data->onImgMoveStart(gesture.press);
        break;
    }
}

void GetCropFrameUI::step(Gesture &gesture, QPointF pointer)
{
    const QPointF travel = pointer - gesture.last;
    gesture.last = pointer;
    switch (gesture.hit.kind) {
    case HitKind::frameHandle: {
        // The first move of a handle takes guide step 2 to 3, and end takes 3 to 4. The test keeps
        // later moves from counting again.
        if (m_host.userGuide() == 2)
            m_host.addUserGuide(1);
        const std::optional<QRectF> before = m_data->cropRect;
        // The offset is the whole way from the drag's start, not the last stretch; the press point
        // stands in when the model holds no start.
        m_data->moveUpdate(gesture.hit.anchor, pointer - m_data->dragOriginOffset.value_or(gesture.press));
        if (m_data->cropRect != before)
            QWidget::update();
        break;
    }
    case HitKind::pictureCorner:
        // scaleStep gets the pointer relative to the box's first corner and the length of the last
        // stretch: a travel of (3, 4) gives 5.
        m_data->onImgDragScaleUpdate(
            m_data->scaleStep(pointer - gesture.boxOrigin, std::hypot(travel.x(), travel.y())));
        changed();
        break;
    case HitKind::picture:
        if (m_host.userGuide() == 0)
            m_host.addUserGuide(1);
        m_data->onImgMove(m_data->imgDragOriginRect.value_or(m_data->imgRect),
                          pointer - m_data->imgDragOriginOffset.value_or(gesture.press));
        changed();
        break;
    }
}

void GetCropFrameUI::end(const Gesture &gesture)
{
    switch (gesture.hit.kind) {
    case HitKind::frameHandle:
        if (m_host.userGuide() == 3)
            m_host.addUserGuide(1);
        m_data->onCropDragEnd();
        changed();
        break;
    case HitKind::pictureCorner:
        m_data->onImgDragScaleEnd();
        changed();
        break;
    case HitKind::picture:
        m_data->onImgMoveEnd();
        // Letting the picture go takes guide step 1 to 2, which the host must redraw. Otherwise
        // the moves have already refreshed it and a repaint is enough.
        if (m_host.userGuide() == 1) {
            m_host.addUserGuide(1);
            m_host.refresh();
        }
        QWidget::update();
        break;
    }
}

void GetCropFrameUI::changed()
{
    m_host.refresh();
    QWidget::update();
}

// Keeps the help icon at the top right: in a 900 wide editor with a gap of 7 and a side of 20 it
// sits at x = 873. The overlay is raised last so that it covers the icon too.
void GetCropFrameUI::placeChildren()
{
    if (m_help) {
        const int gap = static_cast<int>(std::round(sd(7)));
        m_help->move(width() - gap - m_help->width(), gap);
        m_help->raise();
    }
    if (m_overlay) {
        m_overlay->setGeometry(rect());
        m_overlay->raise();
    }
}

#include "moc_get_crop_frame_ui.cpp"
