#include "prompts/prompt_pill.h"

#include "prompts/prompt_look.h"
#include "ui/valid_hit.h"

#include <QMouseEvent>
#include <QPainter>

PromptPill::PromptPill(QString text, QSizeF designSize, Look look, std::function<void()> action, QWidget *parent)
    : QWidget(parent)
    , m_text(std::move(text))
    , m_look(look)
    , m_action(std::move(action))
{
    setFixedSize(PromptLook::px(designSize.width()), PromptLook::px(designSize.height()));
    setCursor(Qt::PointingHandCursor);
}

void PromptPill::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    update();
}

void PromptPill::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_pressed)
        painter.setOpacity(0.85);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = box.height() / 2;
    if (m_look == Look::accent) {
        PromptLook::fillRounded(painter, box, radius, Qt::transparent, true);
    } else {
        painter.setPen(QPen(Qt::white, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box, radius, radius);
    }
    painter.setPen(Qt::white);
    painter.setFont(PromptLook::font(16));
    painter.drawText(rect(), Qt::AlignCenter, m_text);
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
    m_pressed = false;
    update();
    if (tapped && m_action)
        ValidHit::run(m_action);
}
