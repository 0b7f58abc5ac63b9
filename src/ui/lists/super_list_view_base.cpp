/*
 * Builds a frameless scroll area around one column, with the body above the footer, and swaps
 * either widget on demand. Both setters go through replace(), which retires the old widget and
 * inserts the new one.
 */
#include "ui/lists/super_list_view_base.h"

#include <QScrollArea>
#include <QVBoxLayout>

SuperListViewBase::SuperListViewBase(QWidget *parent)
    : QWidget(parent)
    , m_refresh(new RefreshController(this))
    , m_scroll(new QScrollArea(this))
    , m_content(new QWidget)
    , m_contentLayout(new QVBoxLayout(m_content))
{
    setAttribute(Qt::WA_TranslucentBackground);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scroll);

    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    m_contentLayout->setContentsMargins(0, 0, 0, 0);
    m_contentLayout->setSpacing(0);
    m_scroll->setWidget(m_content);

    // Queued because a virtual call from the constructor would not reach the subclass; with this
    // as context, the call is dropped if the list dies first.
    QMetaObject::invokeMethod(this, [this] { start(); }, Qt::QueuedConnection);
}

SuperListViewBase::~SuperListViewBase() = default;

void SuperListViewBase::replace(QWidget *&slot, QWidget *widget, int index)
{
    // Setting the same widget again must not delete it.
    if (slot == widget)
        return;
    if (slot) {
        // Deletion comes later, so the old widget leaves the layout and the screen now.
        m_contentLayout->removeWidget(slot);
        slot->hide();
        slot->deleteLater();
    }
    slot = widget;
    // Stretch 1 at index 0 lets the body take the spare height.
    if (slot)
        m_contentLayout->insertWidget(index, slot, index == 0 ? 1 : 0);
}

void SuperListViewBase::setBody(QWidget *body)
{
    replace(m_body, body, 0);
}

void SuperListViewBase::setFooter(QWidget *footer)
{
    replace(m_footer, footer, m_body ? 1 : 0);
}

#include "moc_super_list_view_base.cpp"
