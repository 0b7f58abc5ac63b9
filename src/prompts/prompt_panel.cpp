/*
 * Paints the whole widget as one rounded box; the radius stays in design units and is converted at
 * each paint, not when the panel is made.
 */
#include "prompts/prompt_panel.h"

#include "platform/screen_adapter2.h"
#include "prompts/prompt_look.h"

#include <QPainter>

PromptPanel::PromptPanel(QColor fill, double designRadius, QWidget *parent)
    : QWidget(parent)
    , m_fill(fill)
    , m_radius(designRadius)
{
}

void PromptPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    PromptLook::fillRounded(painter, QRectF(rect()), sd(m_radius), m_fill, false);
}

#include "moc_prompt_panel.cpp"
