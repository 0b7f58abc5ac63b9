/*
 * Draws a ring, a face and one line of text from a fixed look, and runs an action on a left press.
 * The boxes all derive from the widget's rectangle less the look's margin, so they share one
 * centre. A press sets the flag that paintEvent turns into a smaller drawing, then goes to
 * ValidHit at once; the release only restores the size.
 */
#include "ui/controls/pill_button.h"

#include "ui/controls/valid_hit.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

PillButton::PillButton(QString text, Look look, std::function<void()> onTap, QWidget *parent)
    : QWidget(parent)
    , m_text(std::move(text))
    , m_look(std::move(look))
    , m_onTap(std::move(onTap))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setCursor(Qt::PointingHandCursor);
    // The size comes from the look alone, which is why setText needs a repaint but no new layout.
    setFixedSize(sizeHint());
}

void PillButton::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    update();
}

QSizeF PillButton::stackSize() const
{
    // The larger of each side, taken separately: a 100 x 40 face with a 104 x 36 ring needs 104 x
    // 40.
    return m_look.ringSize ? m_look.faceSize.expandedTo(*m_look.ringSize) : m_look.faceSize;
}

QSize PillButton::sizeHint() const
{
    const QSizeF stack = stackSize();
    const QMarginsF &m = m_look.margin;
    return QSize(int(std::ceil(stack.width() + m.left() + m.right())),
                 int(std::ceil(stack.height() + m.top() + m.bottom())));
}

QRectF PillButton::centred(QSizeF size) const
{
    const QRectF area = QRectF(rect()).marginsRemoved(m_look.margin);
    QRectF box(QPointF(0, 0), size);
    box.moveCenter(area.center());
    return box;
}

QRectF PillButton::faceRect() const
{
    return centred(m_look.faceSize);
}

QRectF PillButton::textRect() const
{
    const QRectF face = faceRect();
    const double width = m_look.textWidth > 0 ? m_look.textWidth : face.width();
    QRectF box(0, 0, qMax(0.0, width), face.height());
    box.moveCenter(face.center());
    return box;
}

void PillButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_pressed) {
        const QPointF centre = QRectF(rect()).center();
        // Moves the centre to the origin, scales, and moves it back, so the drawing shrinks
        // evenly: in a widget 100 wide the left edge lands at 50 - 50 * 0.95 = 2.5.
        painter.translate(centre);
        painter.scale(pressedScale, pressedScale);
        painter.translate(-centre);
    }
    if (m_look.ringSize)
        m_look.ring.paint(painter, centred(*m_look.ringSize));
    m_look.face.paint(painter, faceRect());

    const QRectF textBox = textRect();
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(m_look.textStyle.font);
    painter.setPen(m_look.textStyle.color);
    // Set after the ring and face are drawn, so it cuts the text alone.
    painter.setClipRect(textBox);
    // One line: a longer text is cut at the text box, not wrapped. A text wider than its box keeps
    // its start in view.
    const double natural = QFontMetricsF(m_look.textStyle.font).horizontalAdvance(m_text);
    const Qt::Alignment align = natural > textBox.width() ? (Qt::AlignLeft | Qt::AlignVCenter) : Qt::AlignCenter;
    painter.drawText(textBox, int(align | Qt::TextSingleLine), m_text);
}

void PillButton::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    event->accept();
    // The button shrinks whether or not the guard lets the action through.
    m_pressed = true;
    update();
    QPointer<PillButton> self(this);
    ValidHit::run([self] {
        if (!self)
            return;
        // A copy: the action may close the dialog that holds the button.
        const std::function<void()> action = self->m_onTap;
        // Sent before the action, which is already a local copy and so outlives a button deleted
        // by a slot.
        emit self->tapped();
        if (action)
            action();
    });
}

void PillButton::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    m_pressed = false;
    update();
}

#include "moc_pill_button.cpp"
