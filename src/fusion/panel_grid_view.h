#pragma once

#include "model/mix_style.h"
#include "ui/lists/header_and_footer_staggered_list_view.h"

#include <memory>

class ImageLoaderX;
class MoreStyleBloc;

// The style sheet's grid: every picture of the category the sheet's tab selects, seven to a row,
// loaded whole from one request (the store answers a category it fetched before from its cache).
// Its list is the browser state's grid controller, which a tab tap resets.
class PanelGridView : public HeaderAndFooterStaggeredListView<MixStyle, PicItem> {
public:
    static constexpr double tileHeight = 110;
    static constexpr int thumbnailSide = 110;

    PanelGridView(MoreStyleBloc &bloc, std::shared_ptr<ImageLoaderX> loader, std::shared_ptr<I18N> texts,
                  QWidget *parent = nullptr);

protected:
    QCoro::Task<MixStyle> getItemData(int page) override;
    QWidget *childItemBuilder(int index) override;
    int crossAxisCount() const override { return 7; }
    ListViewScene scene() const override { return ListViewScene::MORE_STYLE; }
    // A category comes whole from one request: there is never more to load.
    QWidget *loadMoreFooter(RefreshController::LoadStatus) override { return nullptr; }

private:
    MoreStyleBloc &m_bloc;
    std::shared_ptr<ImageLoaderX> m_loader;
};
