#include "ui/pictures/picture_view.h"

#include "ui/pictures/sized_picture.h"

#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

PictureView::PictureView(Fit fit, QSize size, QWidget *parent)
    : QWidget(parent)
    , m_fit(fit)
    , m_size(size)
{
    setAttribute(Qt::WA_TranslucentBackground);
    // A side of zero or less is left free for the layout; sizeHint() then fills it from what is
    // shown.
    if (size.width() > 0)
        setFixedWidth(size.width());
    if (size.height() > 0)
        setFixedHeight(size.height());
}

PictureView::~PictureView() = default;

QImage PictureView::picture() const
{
    if (m_state != State::loaded)
        return {};
    return m_sized ? m_sized->picture() : m_picture;
}

QSize PictureView::sizeHint() const
{
    QSize natural = m_stand.size();
    if (m_state == State::loaded)
        natural = m_sized ? m_sized->pictureSize() : m_picture.size();
    // Each side is chosen by itself: a set size of 120x0 over a natural 300x200 gives 120x200.
    return {m_size.width() > 0 ? m_size.width() : natural.width(), m_size.height() > 0 ? m_size.height() : natural.height()};
}

void PictureView::showLoading(const QPixmap &placeholder)
{
    showStand(State::loading, placeholder, placeholder.size());
}

void PictureView::showPicture(const QImage &picture, int fadeMs)
{
    // Dropped first, because picture() prefers a sized picture to m_picture while there is one.
    m_sized.reset();
    m_state = State::loaded;
    m_picture = picture;
    fade(fadeMs);
    updateGeometry();
    update();
    emit stateChanged(m_state);
}

void PictureView::showError(const QPixmap &picture, QSize pictureSize)
{
    // A size with a side of zero or less falls back to the pixmap's own.
    showStand(State::failed, picture, pictureSize.isValid() && !pictureSize.isEmpty() ? pictureSize : picture.size());
}

void PictureView::showSized(std::unique_ptr<SizedPicture> picture, const QPixmap &placeholder, const QPixmap &failure,
                            QSize failureSize, int fadeMs, bool natural)
{
    m_picture = QImage();
    m_sized = std::move(picture);
    m_failure = failure;
    m_failureSize = failureSize;
    m_fadeMs = fadeMs;
    m_natural = natural;
    // The callback and the loading state are in place before fitSized(), so a change reported
    // during the fit is handled and not overwritten by the loading state.
    m_sized->setChanged([this] { sizedChanged(); });
    showLoading(placeholder);
    fitSized();
}

void PictureView::fitSized()
{
    // Not before the view has its size: the default size of a widget is no size it shows at. A
    // fixed size is its size from the start (a minimum and maximum size do not count as resized).
    const bool fixed = m_size.width() > 0 && m_size.height() > 0;
    if (!m_sized || !(m_natural || fixed || testAttribute(Qt::WA_Resized)))
        return;
    // A 100x50 view at ratio 2 asks for 200x100 device pixels; a natural view passes an empty size
    // instead.
    m_sized->fit(m_natural ? QSize() : (QSizeF(size()) * devicePixelRatioF()).toSize());
}

// While the picture loads again, a loaded view keeps its state and shows no placeholder. Only the
// step into loaded fades and emits; later arrivals, such as a decode for a new size, just repaint.
void PictureView::sizedChanged()
{
    switch (m_sized->state()) {
    case SizedPicture::State::loading:
        return;
    case SizedPicture::State::failed:
        showError(m_failure, m_failureSize);
        return;
    case SizedPicture::State::loaded:
        break;
    }
    if (m_state != State::loaded) {
        m_state = State::loaded;
        fade(m_fadeMs);
        updateGeometry();
        emit stateChanged(m_state);
    }
    update();
}

void PictureView::fade(int fadeMs)
{
    // A picture shown without a fade shows whole at once, even while the one before faded in.
    if (fadeMs <= 0) {
        // drawPicture() reads the opacity only from a running animation, so stopping it is enough
        // to draw opaque.
        if (m_fade)
            m_fade->stop();
        return;
    }
    if (!m_fade) {
        m_fade = new QVariantAnimation(this);
        connect(m_fade, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    }
    // start() does nothing on a running animation, so without the stop a second picture would join
    // the first one's fade midway.
    m_fade->stop();
    m_fade->setStartValue(0.0);
    m_fade->setEndValue(1.0);
    m_fade->setDuration(fadeMs);
    m_fade->start();
}

// Leaves m_sized alone, since a failure reaches here from inside its callback.
void PictureView::showStand(State state, const QPixmap &picture, QSize pictureSize)
{
    m_state = state;
    m_stand = picture;
    m_standSize = pictureSize;
    updateGeometry();
    update();
    emit stateChanged(m_state);
}

void PictureView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitSized();
}

void PictureView::setCornerRadius(double radius)
{
    if (radius != m_radius) {
        m_radius = radius;
        update();
    }
}

void PictureView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (m_radius > 0) {
        // A clip path with antialiasing on softens the corners' edge pixels; a widget mask (a
        // region, whole pixels) would leave them stair-stepped.
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath corners;
        corners.addRoundedRect(QRectF(rect()), m_radius, m_radius);
        painter.setClipPath(corners);
    } else {
        painter.setClipRect(rect());
    }
    if (m_state == State::loaded) {
        drawPicture(painter);
        return;
    }
    if (m_stand.isNull())
        return;
    QRectF place(QPointF(0, 0), QSizeF(m_standSize).boundedTo(QSizeF(size())));
    place.moveCenter(QRectF(rect()).center());
    painter.drawPixmap(place, m_stand, QRectF(m_stand.rect()));
}

void PictureView::drawPicture(QPainter &painter)
{
    const QImage picture = this->picture();
    if (picture.isNull())
        return;
    if (m_fade && m_fade->state() == QAbstractAnimation::Running)
        painter.setOpacity(m_fade->currentValue().toDouble());
    const QRectF area(rect());
    const QSizeF source(picture.size());
    if (m_fit == Fit::fill) {
        painter.drawImage(area, picture);
        return;
    }
    // Cover fills the box and cuts what overflows (the clip is the view's); contain shows the whole
    // picture inside it.
    const QSizeF scaled = source.scaled(area.size(), m_fit == Fit::cover ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
    // A 200x100 picture in a 100x100 view covers it at 200x100 from x = -50, or is contained at
    // 100x50 from y = 25.
    QRectF target(QPointF(0, 0), scaled);
    target.moveCenter(area.center());
    painter.drawImage(target, picture);
}

#include "moc_picture_view.cpp"
