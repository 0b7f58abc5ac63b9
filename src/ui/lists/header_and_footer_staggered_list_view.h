#pragma once

#include "ui/lists/common_list_view_x.h"
#include "ui/lists/staggered_grid.h"
#include "ui/lists/super_list_view_wrapper.h"

// The base of the program's grid lists (the engine list, the hotkey list, the style grid, the
// Photoshop installations list): a staggered grid of `crossAxisCount()` columns with a header tile
// over every column, shown while the list has items; the state pages of its scene otherwise. A
// concrete list supplies the page loader, its item views and, where they differ, its columns and
// scene. Generic over the page data D and the item type T, so it lives in this header.
template<typename D, typename T>
class HeaderAndFooterStaggeredListView : public CommonListViewX<D, T> {
public:
    using CommonListViewX<D, T>::CommonListViewX;

protected:
    // The view of item `index` of the controller's itemList.
    virtual QWidget *childItemBuilder(int index) = 0;
    // The header tile; every list of the program has an empty one.
    virtual QWidget *headerView(int /*index*/) { return new QWidget; }
    virtual int crossAxisCount() const { return 2; }
    // Which empty page the list shows: the engine and hotkey lists keep this one.
    virtual ListViewScene scene() const { return ListViewScene::CONN_LIST; }

    // A page type with a `list` of items gives them as they are; any other page type must override.
    QList<T> dataSource(const D &data) override
    {
        if constexpr (requires { QList<T>(data.list); })
            return QList<T>(data.list);
        else
            return {};
    }

    QWidget *childBuilder(SuperListState state) override
    {
        const auto reload = [this] { this->reload(); };
        return SuperListViewWrapper(this->texts())
            .builder(state, [this] { return buildGrid(); }, reload, reload, LoadingStyle{scene(), std::nullopt});
    }

private:
    QWidget *buildGrid()
    {
        const auto count = int(this->controller()->itemList.size());
        return new StaggeredGrid(crossAxisCount(), count + 1,
                                 [this](int tile) { return tile == 0 ? headerView(0) : childItemBuilder(tile - 1); });
    }
};
