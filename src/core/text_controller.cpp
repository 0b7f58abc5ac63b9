/*
 * Stores a text and announces it; the equality check ends set-and-notify loops between bound
 * controls.
 */
#include "core/text_controller.h"

TextController::TextController(QString text, QObject *parent)
    : QObject(parent)
    , m_text(std::move(text))
{
}

void TextController::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    emit changed(m_text);
}

#include "moc_text_controller.cpp"
