/*
 * Lays the child edge to edge; adding it to the layout also makes this frame its parent.
 */
#include "ui/window/keep_alive_page.h"

#include <QVBoxLayout>

KeepAlivePage::KeepAlivePage(QWidget *child, QWidget *parent)
    : QWidget(parent)
    , m_child(child)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (child)
        layout->addWidget(child);
}

#include "moc_keep_alive_page.cpp"
