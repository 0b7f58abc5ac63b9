/*
 * Paints its rectangle in the background colour and leaves the centred dots to a child widget,
 * which draws itself over that fill.
 */
#include "ui/loading/loading_box.h"

#include "ui/loading/hexagon_dots_view.h"

#include <QPainter>
#include <QVBoxLayout>

LoadingBox::LoadingBox(QColor background, QColor dotsColor, int dotsSize, QWidget *parent)
    : QWidget(parent)
    , m_background(background)
    , m_dots(new HexagonDotsView(dotsColor, dotsSize, this))
{
    // A transparent style colour must show what lies behind the box.
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The alignment keeps the dots at their own fixed size instead of giving them the whole cell.
    layout->addWidget(m_dots, 0, Qt::AlignCenter);
}

void LoadingBox::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), m_background);
}

#include "moc_loading_box.cpp"
