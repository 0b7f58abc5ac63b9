/*
 * Stacks the loading box and the content in one layout and switches between them by the page's
 * state, so neither is rebuilt.
 */
#include "ui/loading/loading_page_wrapper.h"

#include "platform/screen_adapter2.h"
#include "ui/loading/loading_box.h"

#include <QStackedLayout>

LoadingPageWrapper::LoadingPageWrapper(QWidget *child, QWidget *parent)
    : QWidget(parent)
    , m_stack(new QStackedLayout(this))
    , m_child(child)
    , m_loading(new LoadingBox(QColor::fromRgba(background), QColor::fromRgba(dotsColor), qRound(sd(dotsUnits)), this))
{
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_stack->addWidget(m_loading);
    // Adding the child to the layout reparents it to this widget, which is how ownership passes.
    m_stack->addWidget(m_child);
    m_stack->setCurrentWidget(m_loading);
}

void LoadingPageWrapper::setViewStat(ViewStat stat)
{
    m_stat = stat;
    m_stack->setCurrentWidget(stat == ViewStat::LOADING ? static_cast<QWidget *>(m_loading) : m_child.data());
}

#include "moc_loading_page_wrapper.cpp"
