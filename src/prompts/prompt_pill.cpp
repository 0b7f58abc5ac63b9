/*
 * Paints a button with round ends in one of four looks and runs its action on a tap. The text and
 * picture may change later; each change passes through fitWidth(), which picks between the design
 * width and a narrower one. The look affects painting only, not whether a tap is taken.
 */
#include "prompts/prompt_pill.h"

#include "prompts/prompt_look.h"
#include "ui/controls/valid_hit.h"

#include <QMouseEvent>
#include <QPainter>

#include <QFontMetricsF>
#include <QtMath>

#include <algorithm>

PromptPill::PromptPill(QString text, QSizeF designSize, Look look, std::function<void()> action, QWidget *parent)
    : QWidget(parent)
    , m_text(std::move(text))
    , m_look(look)
    , m_action(std::move(action))
{
    setFixedSize(PromptLook::px(designSize.width()), PromptLook::px(designSize.height()));
    // The height is kept in design units, for the font size, but the width below in pixels, for
    // comparing with fittedWidth().
    m_designHeight = designSize.height();
    m_designWidth = width();
    setCursor(Qt::PointingHandCursor);
}

void PromptPill::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    fitWidth();
    update();
}

void PromptPill::setPicture(const QPixmap &picture)
{
    m_picture = picture;
    fitWidth();
    update();
}

void PromptPill::setLook(Look look)
{
    if (look == m_look)
        return;
    m_look = look;
    update();
}

// A pill 28 high gets size 14; from 32 up the size stays 16.
QFont PromptPill::textFont() const
{
    // Small pills (the history's bar) take a smaller text.
    return PromptLook::font(std::min(16.0, m_designHeight / 2));
}

// At a height of 28 pixels, a text of 50 with a picture of 14 and a gap of 4 needs 68 + 14 = 82.
int PromptPill::fittedWidth() const
{
    const QFontMetricsF metrics(textFont());
    double content = metrics.horizontalAdvance(m_text);
    if (!m_picture.isNull())
        content += m_picture.deviceIndependentSize().width() + PromptLook::px(4);
    // A quarter of the height on either side keeps the text clear of the round ends.
    return qCeil(content) + height() / 2;
}

void PromptPill::setNarrowed(bool narrowed)
{
    m_narrowed = narrowed;
    fitWidth();
}

void PromptPill::fitWidth()
{
    // Narrowing never widens: a pill of 104 shrinks to 82 if that is enough, but stays at 104 if
    // its text would need 120.
    const int width = m_narrowed ? std::min(m_designWidth, fittedWidth()) : m_designWidth;
    if (width != this->width())
        setFixedWidth(width);
}

void PromptPill::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_pressed)
        painter.setOpacity(0.85);
    // The inset is half of the 1.5 wide accent pen, which is drawn centred on the outline; without
    // it the frame would be cut at the widget's edge.
    const QRectF box = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
    const double radius = box.height() / 2;
    QColor textColour = Qt::white;
    switch (m_look) {
    case Look::accent:
        PromptLook::fillRounded(painter, box, radius, Qt::transparent, true);
        break;
    case Look::framed:
    case Look::accentFramed:
        painter.setPen(m_look == Look::framed ? QPen(Qt::white, 1) : QPen(QBrush(PromptLook::accent(box)), 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box, radius, radius);
        break;
    case Look::grey:
        PromptLook::fillRounded(painter, box, radius, PromptLook::tile, false);
        textColour = PromptLook::hint;
        break;
    }
    painter.setPen(textColour);
    painter.setFont(textFont());
    if (m_picture.isNull()) {
        painter.drawText(rect(), Qt::AlignCenter, m_text);
        return;
    }
    const QSizeF pictureSize = m_picture.deviceIndependentSize();
    const double gap = PromptLook::px(4);
    const double textWidth = painter.fontMetrics().horizontalAdvance(m_text);
    // Picture, gap and text are centred as one group: in a width of 104, parts of 14, 4 and 50
    // start at 18 and the text at 36.
    double x = (width() - pictureSize.width() - gap - textWidth) / 2;
    painter.drawPixmap(QPointF(x, (height() - pictureSize.height()) / 2), m_picture);
    x += pictureSize.width() + gap;
    // The text width is in whole pixels, so one more keeps the last letter from being clipped.
    painter.drawText(QRectF(x, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, m_text);
}

void PromptPill::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton;
    update();
    event->accept();
}

void PromptPill::mouseReleaseEvent(QMouseEvent *event)
{
    const bool tapped = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    // The press ends before the action runs, so a repaint during the action no longer shows the
    // pill dimmed.
    m_pressed = false;
    update();
    if (tapped && m_action)
        ValidHit::run(m_action);
}

#include "moc_prompt_pill.cpp"
