/*
 * Paints a pixmap scaled to a set logical size, centred on a transparent widget, and offers that
 * size as its hint.
 */
#include "ui/pictures/picture_icon.h"

#include <QPainter>

PictureIcon::PictureIcon(const QPixmap &picture, QSize pictureSize, QWidget *parent)
    : QWidget(parent)
    , m_picture(picture)
    , m_pictureSize(pictureSize)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

QSize PictureIcon::sizeHint() const
{
    return m_pictureSize;
}

void PictureIcon::paintEvent(QPaintEvent *)
{
    if (m_picture.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // A 24x24 picture in a 48x48 widget lands at (12, 12); a smaller widget cuts it evenly on both
    // sides.
    QRectF place(QPointF(0, 0), QSizeF(m_pictureSize));
    place.moveCenter(QRectF(rect()).center());
    painter.drawPixmap(place, m_picture, QRectF(m_picture.rect()));
}

#include "moc_picture_icon.cpp"
