#pragma once

#include <QWidget>

#include <functional>
#include <memory>

class I18N;
class ImageLoaderX;
class MoreStyleBloc;
class PanelGridView;
class TagTabBar;

// The style sheet, 430 design units high across the window: the style box (the category bar over
// the grid of the selected category) with click-away areas left, right and below it (the one
// below lies over the style strip). A tap on a click-away area closes the sheet.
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
    // The click-away areas: left, below the box, right.
    QList<QWidget *> clickAwayAreas() const;

private:
    class ClickAway;
    class StyleBox;

    TagTabBar *m_tabs;
    PanelGridView *m_grid;
    QList<QWidget *> m_clickAway;
};
