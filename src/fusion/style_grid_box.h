#pragma once

#include <QWidget>

#include <functional>
#include <memory>

class I18N;
class ImageLoaderX;
class MoreStyleBloc;
class PanelGridView;
class TagTabBar;

// The style sheet over the whole window, title bar included: at the bottom, 430 design units high,
// the style box (the category bar over the grid of the selected category); around it click-away
// areas above (the window's upper part and its title bar, which the sheet makes untouchable),
// left, right and below it (the one below lies over the style strip). A tap on a click-away area
// closes the sheet and does nothing else.
class StyleGridBox : public QWidget {
    Q_OBJECT
public:
    static constexpr double sheetHeight = 430;
    static constexpr double boxWidth = 826;
    static constexpr double boxHeight = 320;

    StyleGridBox(MoreStyleBloc &bloc, std::shared_ptr<ImageLoaderX> loader, std::shared_ptr<I18N> texts,
                 std::function<void()> close, QWidget *parent = nullptr);

    TagTabBar *tabBar() const { return m_tabs; }
    PanelGridView *grid() const { return m_grid; }
    // The click-away areas: above, left, below the box, right.
    QList<QWidget *> clickAwayAreas() const;

private:
    class ClickAway;
    class StyleBox;

    TagTabBar *m_tabs;
    PanelGridView *m_grid;
    QList<QWidget *> m_clickAway;
};
