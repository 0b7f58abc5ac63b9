#include "account/poster_background.h"

#include "ui/pictures/packaged_picture.h"

#include <QPainter>

PosterBackground::PosterBackground(QString posterFile, QWidget *parent)
    : QWidget(parent)
    , m_file(std::move(posterFile))
{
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
    const bool covers = !m_cut.isNull() && m_cut.width() >= width() && m_cut.height() >= height()
        && (m_cut.width() == width() || m_cut.height() == height());
    if (!covers && !m_file.isEmpty()) {
        const QPixmap poster = packagedPicture(m_file);
        if (!poster.isNull())
            m_cut = poster.scaled(poster.size().scaled(size(), Qt::KeepAspectRatioByExpanding), Qt::IgnoreAspectRatio,
                                  Qt::SmoothTransformation);
    }
    if (m_cut.isNull())
        return;
    QRect target(QPoint(0, 0), m_cut.size());
    target.moveCenter(rect().center());
    painter.drawPixmap(target.topLeft(), m_cut);
}

#include "moc_poster_background.cpp"
