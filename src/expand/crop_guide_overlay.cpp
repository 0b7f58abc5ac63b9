/*
 * Dims a window around a hole and puts a text with a button under that hole. showStep works out
 * the geometry from the editor's rectangles and keeps it; paintEvent and mouseReleaseEvent read
 * what it kept, so a move or resize of the editor needs another showStep call. The bands also form
 * the widget's mask, which lets the pointer reach the editor through the hole. The button is
 * painted by hand, and a click on it runs the callback given at construction.
 */
#include "expand/crop_guide_overlay.h"

#include "expand/edit_data.h"
#include "platform/screen_adapter2.h"
#include "ui/text_styles.h"

#include <QMouseEvent>
#include <QPainter>
#include <QRegion>

namespace {

using DesignPixels::d;

// The bands meet edge to edge: rounding each edge (not growing each band to whole pixels) keeps
// them from overlapping in a darker seam.
QRect snapped(const QRectF &r)
{
    // QRect's right and bottom are inclusive, hence the -1: a band ending at 10.4 has its last
    // pixel at 9, and its neighbour starting at 10.4 begins at 10.
    return QRect(QPoint(qRound(r.left()), qRound(r.top())), QPoint(qRound(r.right()) - 1, qRound(r.bottom()) - 1));
}

} // namespace

CropGuideOverlay::CropGuideOverlay(std::function<void()> onButton, QWidget *parent)
    : QWidget(parent)
    , m_onButton(std::move(onButton))
{
    setObjectName(QStringLiteral("cropGuide"));
}

bool CropGuideOverlay::showsStep(int step)
{
    return step == 0 || step == 2;
}

void CropGuideOverlay::showStep(int step, const EditData &data, QPoint editorOffset, QRect covered, const QString &text,
                                const QString &button)
{
    m_bands.clear();
    const QRect area = covered.intersected(rect());
    // The model's bands end at the editor's edges; the ones that reach an edge of the editor go on
    // to the edge of what the guide covers, so no undimmed strip is left around the editor.
    const QRectF editor = QRectF(QPointF(editorOffset), data.canvasSize);
    // As a QRectF its right edge is left plus width, the same exclusive edge that snapped()
    // expects.
    const QRectF outer(area);
    for (int type : {1, 3, 4, 2}) {
        QRectF band = data.getRectOut(type, step).translated(editorOffset);
        if (band.left() <= editor.left())
            band.setLeft(outer.left());
        if (band.top() <= editor.top())
            band.setTop(outer.top());
        if (band.right() >= editor.right())
            band.setRight(outer.right());
        if (band.bottom() >= editor.bottom())
            band.setBottom(outer.bottom());
        const QRect snappedBand = snapped(band).intersected(area);
        if (!snappedBand.isEmpty())
            m_bands.append(snappedBand);
    }
    m_hole = data.getRectOut(0, step).translated(editorOffset).toAlignedRect();
    m_textShown = text;
    m_buttonShown = button;
    const TextStyle style = Font_Regular_400(Qt::white, 16);
    const int line = qCeil(style.lineHeight());
    // Area 2 is the band below the hole; clipped to the covered part, it centres the text and the
    // button.
    const QRect below = data.getRectOut(2, step).translated(editorOffset).toAlignedRect().intersected(area);
    m_text = QRect(below.left(), below.top() + d(18), below.width(), line * 2);
    const int textHeight = QFontMetrics(style.font).boundingRect(m_text, Qt::AlignHCenter | Qt::TextWordWrap, text).height();
    // The button follows the measured height of the wrapped text, so a second line pushes it down.
    m_button = QRect(below.left() + (below.width() - d(150)) / 2, m_text.top() + textHeight + d(18), d(150), d(48));
    QRegion taking;
    for (const QRect &band : std::as_const(m_bands))
        taking += band;
    // An empty region would remove the mask and let the overlay take the pointer everywhere; one
    // pixel keeps it out of the way.
    setMask(taking.isEmpty() ? QRegion(0, 0, 1, 1) : taking);
    update();
}

void CropGuideOverlay::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    for (const QRect &band : std::as_const(m_bands))
        painter.fillRect(band, QColor::fromRgba(bandColour));
    const TextStyle style = Font_Regular_400(Qt::white, 16);
    painter.setFont(style.font);
    painter.setPen(Qt::white);
    painter.drawText(m_text.adjusted(d(20), 0, -d(20), 0), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, m_textShown);
    painter.setPen(QPen(Qt::white, 1));
    painter.setBrush(Qt::NoBrush);
    // The half-pixel inset keeps the one-pixel outline, which is centred on its path, inside the
    // button's rectangle.
    const QRectF pill = QRectF(m_button).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
    painter.drawText(m_button, Qt::AlignCenter, m_buttonShown);
}

void CropGuideOverlay::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && m_button.contains(event->position().toPoint()) && m_onButton)
        m_onButton();
}

#include "moc_crop_guide_overlay.cpp"
