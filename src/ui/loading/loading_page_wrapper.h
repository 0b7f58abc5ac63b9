#pragma once

#include "core/page_state.h"

#include <QPointer>
#include <QWidget>

class LoadingBox;
class QStackedLayout;

// Frames a page's content with its loading view: while the page's state is LOADING only the
// loading box shows, once INITED only the content. The content is kept while it is hidden, so a
// page that goes back to LOADING and returns has its text and scroll positions as it left them.
class LoadingPageWrapper : public QWidget {
    Q_OBJECT
public:
    static constexpr QRgb background = 0xFF535353;
    static constexpr QRgb dotsColor = 0xFF39B0FA;
    static constexpr int dotsUnits = 30;

    // Takes ownership of `child`; starts in LOADING, as every page state does.
    explicit LoadingPageWrapper(QWidget *child, QWidget *parent = nullptr);

    // Pages call this with their state's ViewStat on every render.
    void setViewStat(ViewStat stat);
    ViewStat viewStat() const { return m_stat; }

    QWidget *child() const { return m_child; }
    LoadingBox *loadingBox() const { return m_loading; }

private:
    QStackedLayout *m_stack;
    QPointer<QWidget> m_child;
    LoadingBox *m_loading;
    ViewStat m_stat = ViewStat::LOADING;
};
