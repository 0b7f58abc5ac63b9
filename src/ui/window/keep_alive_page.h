#pragma once

#include <QPointer>
#include <QWidget>

// A page of a page view (the main window's pages) whose state survives being scrolled or switched
// out of sight. The page view only hides the pages it does not show; this frame owns its child and
// never rebuilds it, so text typed, scroll positions and running work stay as they were.
class KeepAlivePage : public QWidget {
    Q_OBJECT
public:
    explicit KeepAlivePage(QWidget *child, QWidget *parent = nullptr);

    QWidget *child() const { return m_child; }

private:
    QPointer<QWidget> m_child;
};
