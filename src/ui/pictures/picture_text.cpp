/*
 * Paints a stretched pixmap under one centred line of text, through a paint step that also takes a
 * painter set up elsewhere.
 */
#include "ui/pictures/picture_text.h"

#include <QPainter>

PictureText::PictureText(QPixmap picture, QString text, TextStyle style, QWidget *parent)
    : QWidget(parent)
    , m_picture(std::move(picture))
    , m_text(std::move(text))
    , m_style(std::move(style))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setCursor(Qt::PointingHandCursor);
}

void PictureText::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintContent(painter);
}

// Both parts are laid out in rect(), so a transform on the painter moves them together; the text
// comes second, to lie on top.
void PictureText::paintContent(QPainter &painter) const
{
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!m_picture.isNull())
        painter.drawPixmap(rect(), m_picture);
    if (!m_text.isEmpty()) {
        painter.setFont(m_style.font);
        painter.setPen(m_style.color);
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, m_text);
    }
}

#include "moc_picture_text.cpp"
