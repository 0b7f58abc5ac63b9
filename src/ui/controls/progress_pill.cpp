/*
 * Paints a rounded track, the filled part over it and the text on top. setProgress stores the
 * state and asks for a repaint; paintEvent works everything out again from the current size.
 */
#include "ui/controls/progress_pill.h"

#include "platform/screen_adapter2.h"
#include "ui/controls/button_widgets.h"
#include "ui/text_styles.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

ProgressPill::ProgressPill(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedHeight(qRound(sd(designHeight)));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ProgressPill::setProgress(double fraction, const QString &text)
{
    // Clamped so the fill can't pass the bar: 1.2 is stored, and returned by fraction(), as 1.
    m_fraction = qBound(0.0, fraction, 1.0);
    m_text = text;
    update();
}

void ProgressPill::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bar = QRectF(rect());
    const double radius = bar.height() / 2;
    QPainterPath pill;
    pill.addRoundedRect(bar, radius, radius);
    painter.fillPath(pill, track);
    if (m_fraction > 0) {
        // The fill is cut from the whole pill, so a small fraction keeps the rounded left end.
        painter.save();
        painter.setClipRect(QRectF(bar.left(), bar.top(), bar.width() * m_fraction, bar.height()));
        // The gradient spans the whole bar, not the filled part, so a colour keeps its place as
        // the fill grows; at 0.5 the fill ends midway between the two.
        QLinearGradient gradient(bar.topLeft(), bar.topRight());
        gradient.setColorAt(0, ButtonWidgets::activeStart);
        gradient.setColorAt(1, ButtonWidgets::activeEnd);
        painter.fillPath(pill, gradient);
        // Drops the clip, which would otherwise cut the text at the fill's end.
        painter.restore();
    }
    const TextStyle style = Font_Semibold_600(designTextSize);
    painter.setFont(style.font);
    painter.setPen(style.color);
    painter.drawText(bar, Qt::AlignCenter | Qt::TextSingleLine, m_text);
}

#include "moc_progress_pill.cpp"
