#include "app/multi_sub_window.h"

#include <QCloseEvent>
#include <QVBoxLayout>

MultiSubWindow::MultiSubWindow(QWidget *page, QWidget *parent)
    : QWidget(parent)
    , m_page(page)
{
    setWindowTitle(QStringLiteral("Pixvane"));
    setAttribute(Qt::WA_TranslucentBackground);
    QPalette dark = palette();
    dark.setColor(QPalette::Window, QColor(0xFF424242));
    dark.setColor(QPalette::WindowText, Qt::white);
    dark.setColor(QPalette::Text, Qt::white);
    setPalette(dark);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_page);
}

void MultiSubWindow::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    if (event->isAccepted())
        emit closed();
}
