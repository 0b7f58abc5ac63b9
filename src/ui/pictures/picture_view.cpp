#include "ui/pictures/picture_view.h"

#include <QPainter>
#include <QVariantAnimation>

PictureView::PictureView(Fit fit, QSize size, QWidget *parent)
    : QWidget(parent)
    , m_fit(fit)
    , m_size(size)
{
    setAttribute(Qt::WA_TranslucentBackground);
    if (size.width() > 0)
        setFixedWidth(size.width());
    if (size.height() > 0)
        setFixedHeight(size.height());
}

QSize PictureView::sizeHint() const
{
    const QSize natural = m_state == State::loaded ? m_picture.size() : m_stand.size();
    return {m_size.width() > 0 ? m_size.width() : natural.width(), m_size.height() > 0 ? m_size.height() : natural.height()};
}

void PictureView::showLoading(const QPixmap &placeholder)
{
    showStand(State::loading, placeholder, placeholder.size());
}

void PictureView::showPicture(const QImage &picture, int fadeMs)
{
    m_state = State::loaded;
    m_picture = picture;
    if (fadeMs > 0) {
        if (!m_fade) {
            m_fade = new QVariantAnimation(this);
            connect(m_fade, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
        }
        m_fade->stop();
        m_fade->setStartValue(0.0);
        m_fade->setEndValue(1.0);
        m_fade->setDuration(fadeMs);
        m_fade->start();
    }
    updateGeometry();
    update();
    emit stateChanged(m_state);
}

void PictureView::showError(const QPixmap &picture, QSize pictureSize)
{
    showStand(State::failed, picture, pictureSize.isValid() && !pictureSize.isEmpty() ? pictureSize : picture.size());
}

void PictureView::showStand(State state, const QPixmap &picture, QSize pictureSize)
{
    m_state = state;
    m_stand = picture;
    m_standSize = pictureSize;
    updateGeometry();
    update();
    emit stateChanged(m_state);
}

void PictureView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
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
    if (m_picture.isNull())
        return;
    if (m_fade && m_fade->state() == QAbstractAnimation::Running)
        painter.setOpacity(m_fade->currentValue().toDouble());
    const QRectF area(rect());
    const QSizeF source(m_picture.size());
    if (m_fit == Fit::fill) {
        painter.drawImage(area, m_picture);
        return;
    }
    // Cover fills the box and cuts what overflows; contain shows the whole picture inside it.
    const QSizeF scaled = source.scaled(area.size(), m_fit == Fit::cover ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
    QRectF target(QPointF(0, 0), scaled);
    target.moveCenter(area.center());
    painter.setClipRect(area);
    painter.drawImage(target, m_picture);
}

#include "moc_picture_view.cpp"
