/*
 * Keeps typed text centred and, while the field is empty, starts the line where a centred hint
 * begins, so the cursor stands before the hint and not in its middle. Whatever can move that point
 * leads to fit().
 */
#include "account/centred_hint_field.h"

#include <QInputMethodEvent>
#include <QStyle>
#include <QStyleOptionFrame>

namespace {

// QLineEdit keeps this much room on either side of its line, inside the text margins.
constexpr int lineInset = 2;

} // namespace

CentredHintField::CentredHintField(QWidget *parent)
    : QLineEdit(parent)
{
    connect(this, &QLineEdit::textChanged, this, &CentredHintField::fit);
    fit();
}

void CentredHintField::resizeEvent(QResizeEvent *event)
{
    QLineEdit::resizeEvent(event);
    fit();
}

void CentredHintField::changeEvent(QEvent *event)
{
    QLineEdit::changeEvent(event);
    // Both change the hint's measured width or the room around it.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        fit();
}

void CentredHintField::inputMethodEvent(QInputMethodEvent *event)
{
    // Text being composed is not yet part of text() and raises no textChanged, so it is noted
    // here, before the base class handles it.
    m_composing = !event->preeditString().isEmpty();
    fit();
    QLineEdit::inputMethodEvent(event);
}

void CentredHintField::fit()
{
    const bool hinting = text().isEmpty() && !m_composing && !placeholderText().isEmpty();
    if (!hinting) {
        setTextMargins(0, 0, 0, 0);
        setAlignment(Qt::AlignCenter);
        return;
    }
    QStyleOptionFrame option;
    initStyleOption(&option);
    const QRect line = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
    const int hint = fontMetrics().horizontalAdvance(placeholderText());
    setTextMargins(std::max(0, (line.width() - 2 * lineInset - hint) / 2), 0, 0, 0);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

#include "moc_centred_hint_field.cpp"
