// RecordGeneratingTile: the running generation's tile at the head of the art fusion record strip.
#include "fusion/record_generating_tile.h"

#include "fusion/fusion_look.h"

#include <QPainter>
#include <QPainterPath>

using FusionLook::px;

namespace {

// Read as alpha, red, green, blue: an opaque dark grey.
const QColor generatingColour = QColor::fromRgba(0xFF3C3C3C);

} // namespace

// The side comes in ready pixels and is not scaled here, unlike the corner radius, which
// paintEvent takes in design units.
RecordGeneratingTile::RecordGeneratingTile(QString text, int sidePx, QWidget *parent)
    : HoverTapBox(parent)
    , m_text(std::move(text))
{
    setObjectName(QStringLiteral("generatingTile"));
    setFixedSize(sidePx, sidePx);
    setCursor(Qt::PointingHandCursor);
}

void RecordGeneratingTile::setChosen(bool chosen)
{
    m_chosen = chosen;
    update();
}

// The tile holds its own copy of the text, so a change of language has to be passed in through
// here.
void RecordGeneratingTile::setText(const QString &text)
{
    m_text = text;
    update();
}

void RecordGeneratingTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double radius = px(4);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), radius, radius);
    painter.fillPath(shape, generatingColour);
    painter.setPen(Qt::white);
    painter.setFont(FusionLook::font(13));
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap, m_text);
    // Drawn last, so the frame lies over the fill and the text, and with the same radius, so it
    // follows the tile's corners.
    if (m_chosen)
        FusionLook::paintAccentFrame(painter, QRectF(rect()), radius);
}
