/*
 * Keeps a picture inset by the frame's width and a frame widget of the tile's full size above it.
 * Selecting repaints only the frame, which reads the selection, width and radius straight from its
 * tile.
 */
#include "fusion/style_tile.h"

#include "fusion/fusion_look.h"
#include "ui/pictures/picture_view.h"

#include <QPainter>

// Lies over the picture and lets the pointer through to the tile's tap.
class StyleTile::Frame : public QWidget {
public:
    Frame(StyleTile *tile)
        : QWidget(tile)
        , m_tile(tile)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!m_tile->m_selected)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A pen is centred on its path, so the path is moved in by half the width: a 4 pixel ring
        // runs along 2 and covers 0 to 4, just up to the picture.
        const double half = m_tile->m_frameWidth / 2.0;
        const QRectF ring = QRectF(rect()).adjusted(half, half, -half, -half);
        QPen pen(QBrush(FusionLook::accent(ring)), m_tile->m_frameWidth);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(ring, m_tile->m_radius, m_tile->m_radius);
    }

private:
    StyleTile *m_tile;
};

StyleTile::StyleTile(PictureView *picture, int frameWidth, int radius, QWidget *parent)
    : QWidget(parent)
    , m_picture(picture)
    , m_frame(new Frame(this))
    , m_frameWidth(frameWidth)
    , m_radius(radius)
{
    m_picture->setParent(this);
    // Like the frame, the picture lets presses through, so they arrive at the tile itself.
    m_picture->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_picture->setCornerRadius(radius);
    m_frame->raise();
}

void StyleTile::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    m_frame->update();
}

void StyleTile::resizeEvent(QResizeEvent *)
{
    const QRect inner = rect().adjusted(m_frameWidth, m_frameWidth, -m_frameWidth, -m_frameWidth);
    m_picture->setGeometry(inner);
    m_frame->setGeometry(rect());
}

#include "moc_style_tile.cpp"
