/*
 * Fills the style sheet's grid with the pictures of one category and turns a tap on a tile into a
 * style choice. The list view base calls getItemData for the data and childItemBuilder for the
 * widget at an index; both go through the bloc, whose state also supplies the list controller, so
 * the items are shared with the browser's logic. A tile's highlight is read from the state while
 * the tile is built and is not touched again here, so a new choice shows on tiles built after it.
 */
#include "fusion/panel_grid_view.h"

#include "core/i18n.h"
#include "fusion/art_fusion_utils.h"
#include "fusion/art_style_manager.h"
#include "fusion/fusion_look.h"
#include "fusion/more_style_bloc.h"
#include "fusion/style_tile.h"
#include "ui/controls/common_tap.h"
#include "ui/pictures/image_loader_x.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

PanelGridView::PanelGridView(MoreStyleBloc &bloc, std::shared_ptr<ImageLoaderX> loader, std::shared_ptr<I18N> texts,
                             QWidget *parent)
    : HeaderAndFooterStaggeredListView<MixStyle, PicItem>(std::move(texts), bloc.state().gridController, parent)
    , m_bloc(bloc)
    , m_loader(std::move(loader))
{
    setObjectName(QStringLiteral("panelGridView"));
    // A thin bar over the dark box, without the platform's arrows.
    scrollArea()->verticalScrollBar()->setStyleSheet(QStringLiteral(
        "QScrollBar:vertical { background: transparent; width: %1px; margin: 0; }"
        "QScrollBar::handle:vertical { background: rgba(255, 255, 255, 70); border-radius: %2px; min-height: %3px; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }")
                                                         .arg(FusionLook::px(6))
                                                         .arg(FusionLook::px(3))
                                                         .arg(FusionLook::px(24)));
}

QCoro::Task<MixStyle> PanelGridView::getItemData(int)
{
    // The bloc outlives the sheet it shows; the page number is not asked for: a category is whole.
    auto loading = m_bloc.categoryPictures();
    co_return co_await loading;
}

QWidget *PanelGridView::childItemBuilder(int index)
{
    // A copy, so the tap below keeps its picture when the controller's list is reset; an index
    // outside the list gives a default item.
    const PicItem item = controller()->itemList.value(index);
    const QString url = m_bloc.styles()->styleUrl(item);
    auto *tile = new StyleTile(m_loader->loadImage(ArtFusionUtils::thumbnail(url, thumbnailSide),
                                                   texts()->img(LangImgKey::style_placeholder)),
                               2, FusionLook::px(4));
    tile->setFixedHeight(FusionLook::px(tileHeight));
    // An empty address means no listed style is chosen, so it must not match a tile whose own
    // address is empty. The comparison takes the full address, not the thumbnail's.
    tile->setSelected(!m_bloc.state().selectedStyleUrl.isEmpty() && url == m_bloc.state().selectedStyleUrl);
    MoreStyleBloc &bloc = m_bloc;
    auto *tap = new CommonTap([&bloc, item] { bloc.add(ChooseStyleEvent{item, ChooseStyleEvent::From::grid}); }, tile);
    tap->setObjectName(QStringLiteral("gridTile:") + QString::number(item.id));
    // Two design units between neighbouring tiles.
    const int gap = FusionLook::px(1);
    tap->layout()->setContentsMargins(gap, gap, gap, gap);
    return tap;
}
