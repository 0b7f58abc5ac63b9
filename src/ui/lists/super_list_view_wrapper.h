#pragma once

#include "core/lang_key.h"
#include "ui/lists/empty_state_widget.h"
#include "ui/lists/super_list_state.h"
#include "ui/loading/loading_style.h"

#include <QWidget>

#include <functional>
#include <memory>

class I18N;

// Maps a paged list's state to its view: the loading box, the list itself, or a state page (the
// empty page of the list's scene, the error page, the time-out page). Stateless: every build maps
// the present state afresh, and every state but COMPLETED replaces the whole list, header included.
class SuperListViewWrapper {
public:
    static constexpr QRgb loadingDotsColor = 0xFFFD4965;
    static constexpr int loadingDotsUnits = 80;
    // The empty page of the style grid carries this text in every language.
    static constexpr const char *moreStyleEmptyText = "加载超时";

    explicit SuperListViewWrapper(std::shared_ptr<I18N> texts);

    // `grid` builds the list's own view; it is called only in COMPLETED, so a list in any other
    // state builds none of its items. The retry actions may be empty: their buttons then do nothing.
    QWidget *builder(SuperListState state, const std::function<QWidget *()> &grid, std::function<void()> onEmptyRetry,
                     std::function<void()> onFailRetry, const LoadingStyle &style) const;

private:
    QWidget *emptyPage(ListViewScene scene, std::function<void()> onEmptyRetry) const;
    QString imageFile(const QString &name) const;
    EmptyStateWidget::Button button(LangKey label, std::function<void()> onTap) const;
    QWidget *assetPicture(const QString &file, double widthUnits, double heightUnits) const;

    std::shared_ptr<I18N> m_texts;
};
