/*
 * Shows one picture scaled to the widget. setPath replaces the SizedPicture behind it, fitPicture
 * tells that object how many pixels are needed, and its callback repaints the widget and emits
 * pictureChanged. Painting and pictureRect read the same SizedPicture, so a listener can ask for
 * the new position at each signal.
 */
#include "fusion/fusion_picture.h"

#include "ui/pictures/sized_picture.h"

#include <QPainter>
#include <QPainterPath>

FusionPicture::FusionPicture(Fit fit, ImageLoaderX::Share share, std::shared_ptr<ImageLoaderX> loader, QWidget *parent)
    : QWidget(parent)
    , m_fit(fit)
    , m_share(share)
    , m_loader(std::move(loader))
{
    setAttribute(Qt::WA_TranslucentBackground);
}

// Defined here, where SizedPicture is a complete type, as the unique_ptr needs for deleting it.
FusionPicture::~FusionPicture() = default;

void FusionPicture::setRadius(double radius)
{
    m_radius = radius;
    update();
}

void FusionPicture::setPath(const QString &path)
{
    if (path == m_path)
        return;
    m_path = path;
    m_picture.reset();
    if (!path.isEmpty()) {
        m_picture = std::make_unique<SizedPicture>(
            m_loader ? m_loader->handle() : ImageLoaderX::Handle(), path,
            [this] {
                update();
                emit pictureChanged();
            },
            m_share);
    }
    update();
    // Sent for the empty path too, so that a listener such as MergePanel measures again once the
    // old picture is gone.
    emit pictureChanged();
    fitPicture();
}

QImage FusionPicture::picture() const
{
    return m_picture ? m_picture->picture() : QImage();
}

void FusionPicture::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitPicture();
}

// The size is asked for in device pixels: a widget of 200 x 100 at a ratio of 1.5 asks for 300 x
// 150.
void FusionPicture::fitPicture()
{
    // Not before the widget has its size: the default size of a widget is no size it shows at.
    if (m_picture && testAttribute(Qt::WA_Resized))
        m_picture->fit((QSizeF(size()) * devicePixelRatioF()).toSize());
}

QRectF FusionPicture::pictureRect() const
{
    const QSize own = m_picture && m_picture->state() == SizedPicture::State::loaded ? m_picture->pictureSize() : QSize();
    if (own.isEmpty())
        return {};
    // A 400 x 200 picture in a 100 x 100 widget becomes 200 x 100 at x = -50 with cover, and 100 x
    // 50 at y = 25 with contain.
    const QSizeF shown = QSizeF(own).scaled(size(), m_fit == Fit::cover ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
    return QRectF(QPointF((width() - shown.width()) / 2, (height() - shown.height()) / 2), shown);
}

void FusionPicture::paintEvent(QPaintEvent *)
{
    const QImage picture = this->picture();
    if (picture.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_radius > 0) {
        QPainterPath clip;
        clip.addRoundedRect(rect(), m_radius, m_radius);
        painter.setClipPath(clip);
    } else {
        painter.setClipRect(rect());
    }
    painter.drawImage(pictureRect(), picture);
}

#include "moc_fusion_picture.cpp"
