#include "app/multi_sub_window.h"

#include <QCloseEvent>
#include <QVBoxLayout>

MultiSubWindow::MultiSubWindow(QWidget *page, QWidget *parent)
    : QWidget(parent)
    , m_page(page)
{
    setWindowTitle(QStringLiteral("Pixvane"));
    // The shell paints nothing of its own: the page beneath it is the window's background.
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

#include "moc_multi_sub_window.cpp"
