#pragma once

#include "ui/lists/refresh_controller.h"

#include <QWidget>

class QScrollArea;
class QVBoxLayout;

// The widget part of every paged list, shared by all item types: a transparent box with a scroll
// area that holds the list's body (the view of its present state) over its load-more footer. The
// typed logic is SuperListViewX.
class SuperListViewBase : public QWidget {
    Q_OBJECT
public:
    explicit SuperListViewBase(QWidget *parent = nullptr);
    ~SuperListViewBase() override;

    RefreshController *refreshController() const { return m_refresh; }
    QScrollArea *scrollArea() const { return m_scroll; }
    QWidget *body() const { return m_body; }
    QWidget *footer() const { return m_footer; }

protected:
    // Builds the body and footer for the present state again.
    virtual void rebuild() = 0;
    // Runs once on the first turn of the event loop after construction, when the concrete list is
    // whole (its overrides can be called).
    virtual void start() = 0;

    // Takes ownership; the previous one is deleted later (it may be the sender of the tap that led
    // here). The footer keeps the height it gives itself.
    void setBody(QWidget *body);
    void setFooter(QWidget *footer);

private:
    void replace(QWidget *&slot, QWidget *widget, int index);

    RefreshController *m_refresh;
    QScrollArea *m_scroll;
    QWidget *m_content;
    QVBoxLayout *m_contentLayout;
    QWidget *m_body = nullptr;
    QWidget *m_footer = nullptr;
};
