/*
 * Draws the poster scaled to cover the widget, keeping the scaled pixmap between paints.
 * paintEvent() makes a new cut when the kept one no longer fits, and setPosterFile() drops it so
 * that the next paint reads the new file.
 */
#include "account/poster_background.h"

#include "ui/pictures/packaged_picture.h"

#include <QPainter>

PosterBackground::PosterBackground(QString posterFile, QWidget *parent)
    : QWidget(parent)
    , m_file(std::move(posterFile))
{
    // Promises Qt that each paint fills the whole widget; the fillRect in paintEvent() does so
    // even without a poster.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PosterBackground::setPosterFile(const QString &file)
{
    if (file == m_file)
        return;
    m_file = file;
    m_cut = QPixmap();
    update();
}

void PosterBackground::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0xFF1E1F24));
    // Cut to the widget's device pixels, so a display of more than one pixel per logical pixel
    // does not draw the cut enlarged.
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    // One side must match and the other be at least as long: for 1600x900 pixels, a 1920x1200
    // poster gives a 1600x1000 cut.
    const bool covers = !m_cut.isNull() && m_cut.width() >= pixels.width() && m_cut.height() >= pixels.height()
        && (m_cut.width() == pixels.width() || m_cut.height() == pixels.height());
    if (!covers && !m_file.isEmpty()) {
        const QPixmap poster = packagedPicture(m_file);
        if (!poster.isNull())
            m_cut = poster.scaled(poster.size().scaled(pixels, Qt::KeepAspectRatioByExpanding), Qt::IgnoreAspectRatio,
                                  Qt::SmoothTransformation);
    }
    if (m_cut.isNull())
        return;
    QRect target(QPoint(0, 0), m_cut.size());
    target.moveCenter(QRect(QPoint(0, 0), pixels).center());
    painter.drawPixmap(QRectF(QPointF(target.topLeft()) / ratio, QSizeF(target.size()) / ratio), m_cut,
                       QRectF(m_cut.rect()));
}

#include "moc_poster_background.cpp"
