/*
 * Draws the generate button by hand and reports taps on it. show stores the look, text and
 * progress and starts or stops the turning mark; paintEvent then draws from those fields, fitting
 * the text to the pill each time. While the animation runs, each of its steps asks for a repaint.
 * Presses and releases change just the pressed flag, and a release inside the button runs the
 * callback.
 */
#include "winkit/generate_button.h"

#include "ui/controls/button_widgets.h"
#include "ui/controls/valid_hit.h"
#include "winkit/panel_look.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

GenerateButton::GenerateButton(std::function<void()> onTap, QWidget *parent)
    : QWidget(parent)
    , m_onTap(std::move(onTap))
    , m_spin(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("generateButton"));
    setCursor(Qt::PointingHandCursor);
    m_spin->setStartValue(0.0);
    m_spin->setEndValue(360.0);
    m_spin->setDuration(1000);
    // Endless loop: the turn ends only when show gets a look other than progress.
    m_spin->setLoopCount(-1);
    connect(m_spin, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

// Sets the content and does not make the widget visible. It also hides QWidget::show() for callers
// that use this type, so visibility needs setVisible(true) or a qualified call.
void GenerateButton::show(ButtonRules::ButtonLook look, const QString &text, double progress, qsizetype elidable)
{
    const bool changed = look != m_look || text != m_text || progress != m_progress || elidable != m_elidable;
    m_look = look;
    m_text = text;
    m_elidable = elidable;
    m_progress = progress;
    const bool spin = look == ButtonRules::ButtonLook::progress;
    if (spin && m_spin->state() != QAbstractAnimation::Running)
        m_spin->start();
    else if (!spin)
        m_spin->stop();
    if (changed)
        update();
}

bool GenerateButton::spinning() const
{
    return m_spin->state() == QAbstractAnimation::Running;
}

double GenerateButton::textRoom() const
{
    // Each round end takes half the height. A 300 by 44 pill leaves 256 for text, less another 24
    // for mark and gap while in progress, when a design unit is one pixel.
    double room = width() - height();
    if (m_look == ButtonRules::ButtonLook::progress)
        room -= PanelLook::px(16) + PanelLook::px(8);
    return std::max(0.0, room);
}

QString GenerateButton::shownText() const
{
    const QFontMetricsF metrics(PanelLook::font(16, QFont::Medium));
    const double room = textRoom();
    if (metrics.horizontalAdvance(m_text) <= room)
        return m_text;
    // For "Engine" followed by a state, with elidable 6, the state is kept from index 6 on and the
    // six letters before it shrink into the remaining room. With -1, or a count covering the whole
    // text, this is skipped and the text is cut at its end.
    if (m_elidable >= 0 && m_elidable < m_text.size()) {
        const QString kept = m_text.mid(m_elidable);
        const double headRoom = room - metrics.horizontalAdvance(kept);
        const QString head = metrics.elidedText(m_text.left(m_elidable), Qt::ElideRight, headRoom);
        // At least a letter of the name and its ellipsis, else the whole text gives way.
        if (head.size() > 1)
            return head + kept;
    }
    return metrics.elidedText(m_text, Qt::ElideRight, room);
}

QSize GenerateButton::sizeHint() const
{
    return {PanelLook::px(designWidth), PanelLook::px(designHeight)};
}

void GenerateButton::paintEvent(QPaintEvent *)
{
    using ButtonRules::ButtonLook;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QRectF face = rect();
    // Shrinks the face to 95% around its centre: 300 wide becomes 285, 7.5 less on each side.
    if (m_pressed)
        face = QRectF(face.center() - QPointF(face.width(), face.height()) * 0.95 / 2, face.size() * 0.95);
    QPainterPath pill;
    pill.addRoundedRect(face, face.height() / 2, face.height() / 2);

    if (m_look == ButtonLook::active) {
        QLinearGradient gradient(face.topLeft(), face.topRight());
        gradient.setColorAt(0, ButtonWidgets::activeStart);
        gradient.setColorAt(1, ButtonWidgets::activeEnd);
        painter.fillPath(pill, gradient);
    } else if (m_look == ButtonLook::inactive) {
        painter.fillPath(pill, ButtonWidgets::plainGrey);
    } else {
        painter.fillPath(pill, PanelLook::progressTrack);
        // Progress outside 0 to 1 is held: -1 leaves the bare track, 1.5 fills it.
        const double p = std::clamp(m_progress, 0.0, 1.0);
        if (p > 0) {
            const QRectF filled(face.left(), face.top(), face.width() * p, face.height());
            QLinearGradient gradient(filled.topLeft(), filled.topRight());
            gradient.setColorAt(0, ButtonWidgets::activeStart);
            gradient.setColorAt(0.5, ButtonWidgets::activeStart);
            gradient.setColorAt(1, ButtonWidgets::activeEnd);
            painter.save();
            // The clip gives the plain rectangle the pill's round ends; restore lifts it before
            // the text is drawn.
            painter.setClipPath(pill);
            painter.fillRect(filled, gradient);
            painter.restore();
        }
    }

    painter.setFont(PanelLook::font(16, QFont::Medium));
    painter.setPen(Qt::white);
    const QFontMetricsF metrics(painter.font());
    const QString shown = shownText();
    const double textWidth = metrics.horizontalAdvance(shown);
    double left = face.center().x() - textWidth / 2;
    if (m_look == ButtonLook::progress) {
        // The loading mark: an arc that turns, left of the text.
        const double mark = PanelLook::px(16);
        const double gap = PanelLook::px(8);
        // Mark, gap and text are centred as one group, so the text itself sits right of the
        // middle.
        left = face.center().x() - (textWidth + mark + gap) / 2;
        const QRectF markRect(left, face.center().y() - mark / 2, mark, mark);
        painter.save();
        painter.setPen(QPen(Qt::white, std::max(1.5, mark / 8), Qt::SolidLine, Qt::RoundCap));
        // Qt counts arc angles in sixteenths of a degree, counter-clockwise. The minus makes the
        // mark turn clockwise: 90 degrees give -1440. The arc spans 270 degrees, leaving a quarter
        // open.
        const int start = qRound(-m_spin->currentValue().toDouble() * 16);
        painter.drawArc(markRect, start, 270 * 16);
        painter.restore();
        left += mark + gap;
    }
    painter.drawText(QRectF(left, face.top(), textWidth + 1, face.height()), Qt::AlignVCenter | Qt::AlignLeft, shown);
}

void GenerateButton::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_pressed = true;
    update();
}

void GenerateButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_pressed)
        return;
    // Cleared before the callback, which therefore finds the button released. Letting go outside
    // cancels the tap. The look is not checked, so the callback also gets taps while the button is
    // inactive or in progress.
    m_pressed = false;
    update();
    if (rect().contains(event->position().toPoint()) && m_onTap)
        ValidHit::run(m_onTap);
}

#include "moc_generate_button.cpp"
