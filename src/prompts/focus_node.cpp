/*
 * Stores the flag before emitting focusChanged(), so directly connected slots already read the new
 * value.
 */
#include "prompts/focus_node.h"

void FocusNode::setFocused(bool focused)
{
    if (focused == m_focused)
        return;
    m_focused = focused;
    emit focusChanged(focused);
}

#include "moc_focus_node.cpp"
