#pragma once

#include "ui/lists/refresh_controller.h"
#include "ui/lists/super_list_state.h"

#include <QList>
#include <QPointer>
#include <QScrollArea>

#include <qcoro/qcorotask.h>

// What a list's controller needs of the list view it is attached to.
class ISuperListView {
public:
    virtual ~ISuperListView() = default;
    // Loads page `page` of the controller again without showing the loading state.
    virtual QCoro::Task<> resetData() = 0;
    // Redraws with the items the controller holds.
    virtual void refresh() = 0;
};

// The handle through which a page resets or redraws its list, and the list's data: it outlives
// redraws of the view, and keeps its last items when the view goes away. Generic over the item
// type, so it lives in this header.
template<typename T>
class SuperListController {
public:
    QPointer<RefreshController> refreshController;
    QPointer<QScrollArea> scrollController;
    SuperListState state = SuperListState::LOADING;
    QList<T> itemList;
    int page = 1;

    // Back to the first page, reloaded by the attached view (pages call it after they changed the
    // data behind the list).
    QCoro::Task<> resetData()
    {
        page = 1;
        if (m_view)
            co_await m_view->resetData();
    }

    void refresh()
    {
        if (m_view)
            m_view->refresh();
    }

    ISuperListView *view() const { return m_view; }
    void attach(ISuperListView *view) { m_view = view; }
    void detach(const ISuperListView *view)
    {
        if (m_view == view)
            m_view = nullptr;
    }

private:
    ISuperListView *m_view = nullptr;
};
