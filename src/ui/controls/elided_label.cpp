/*
 * Holds the whole text apart from the cut one QLabel shows, and cuts afresh from the whole
 * whenever text, width or font changes.
 */
#include "ui/controls/elided_label.h"

#include <QEvent>

ElidedLabel::ElidedLabel(QWidget *parent)
    : QLabel(parent)
{
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void ElidedLabel::setFullText(const QString &text)
{
    if (text == m_full && !QLabel::text().isEmpty())
        return;
    m_full = text;
    setToolTip(text);
    refit();
}

QSize ElidedLabel::minimumSizeHint() const
{
    // One pixel, not the text's width, so a layout may squeeze the label freely.
    return {1, QLabel::minimumSizeHint().height()};
}

void ElidedLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    refit();
}

void ElidedLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        refit();
}

void ElidedLabel::refit()
{
    setText(fontMetrics().elidedText(m_full, Qt::ElideRight, std::max(0, contentsRect().width())));
}
