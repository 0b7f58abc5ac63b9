#pragma once

#include <QWidget>

#include <QPointer>

#include <vector>

class QPropertyAnimation;

// The main window's page stack. Each page fills the navigator; the top page fades in over the one
// below (opacity 0.1 to 1.0 over the route's duration, fast out and slow in), which stays built
// and keeps its state while covered. Once the top page is opaque the pages below are hidden: they
// paint nothing, and may let go of what only their drawing needs until they show again. A page
// that replaces the top fades in over the plain background of the page it replaces: neither that
// page nor the pages below it show through the new one.
class RouteNavigator : public QWidget {
    Q_OBJECT
public:
    static constexpr int fadeMs = 500;

    explicit RouteNavigator(QWidget *parent = nullptr);

    void push(QWidget *page);
    // The top page goes and `page` takes its place.
    void replaceTop(QWidget *page);
    // Removes the top page; the bottom page stays.
    void pop();
    bool canPop() const { return m_pages.size() > 1; }

    int depth() const { return int(m_pages.size()); }
    QWidget *top() const { return m_pages.empty() ? nullptr : m_pages.back(); }

signals:
    void topChanged(QWidget *page);
    // The top page has faded in and the pages below it are hidden.
    void settled(QWidget *top);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void fadeIn(QWidget *page);
    // Hides every page below `page` while it is the top page.
    void coverBelow(QWidget *page);

    void dropBackdrops();

    std::vector<QWidget *> m_pages;
    // The plain backgrounds of replaced pages, under the page fading in over them.
    std::vector<QPointer<QWidget>> m_backdrops;
};
