// MoreStylePanel: the art fusion window's style browser band.
#pragma once

#include "fusion/more_style_bloc.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class AIWinTapBar;
class Arrow;
class ArtMergeBloc;
class GenerateButton;
class I18N;
class ImageLoaderX;
class InsertBtn;
class PanelListview;
class QHBoxLayout;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class TipDialogWidgets;

// The style browser, the band at the bottom of the art fusion window: the choose-style tab (the
// style strip, the advanced button, the generate button) and the fusion-record tab (the history
// strip with its arrows and the generating tile, the insert button). It makes the browser's logic
// (MoreStyleBloc) and holds the window's logic for the generate button, the window's redraws and
// the insert.
class MoreStylePanel : public QWidget {
    Q_OBJECT
public:
    static constexpr double designHeight = 150;
    static constexpr double tileSide = 82;
    static constexpr double tileGap = 10;
    // An arrow tap scrolls this far, or to the end when less than nearEnd remains.
    static constexpr int scrollStepPx = 600;
    static constexpr int nearEndPx = 50;
    // An arrow is lit while at least this much lies beyond it.
    static constexpr int litBeyondPx = 5;
    static inline const QString noSelectionText = QStringLiteral("请选择需要插入的图片");
    static inline const QString insertText = QStringLiteral("插入图层");

    struct Parts {
        MoreStyleBloc::Collaborators browser;
        std::shared_ptr<I18N> texts;
        std::shared_ptr<ImageLoaderX> images;
        std::shared_ptr<TipDialogWidgets> tips;
    };

    MoreStylePanel(ArtMergeBloc &window, Parts parts, std::optional<RouteSettings> route, QWidget *parent = nullptr);
    ~MoreStylePanel() override;

    MoreStyleBloc &bloc() { return *m_bloc; }
    void refresh();
    // Draws every text again in the current language, the advanced dialog's too.
    void retranslate();

    // Where an arrow tap scrolls from `offset` with `maxExtent` to scroll.
    static int arrowTarget(bool left, int offset, int maxExtent);

    // For the tests and the screenshots.
    AIWinTapBar *tabBar() const { return m_tabs; }
    PanelListview *styleStrip() const { return m_strip; }
    QList<QWidget *> historyTiles() const { return m_tiles; }
    QWidget *generatingTile() const { return m_generatingTile; }
    InsertBtn *insertButton() const { return m_insert; }
    QWidget *generateButton() const;
    QWidget *advancedButton() const { return m_advanced; }
    QScrollArea *historyScroll() const { return m_scroll; }
    Arrow *arrow(bool left) const { return left ? m_leftArrow : m_rightArrow; }
    void tapArrow(bool left);

private:
    void render();
    void renderTabs(bool withRecord, int selected);
    void renderHistory();
    void rebuildHistory(const QList<ImageListItem> &history, bool generating);
    void openAdvanced();
    void insertChosen();
    void confirmDelete(const ImageListItem &item);
    QWidget *historyStrip();

    ArtMergeBloc &m_window;
    Parts m_parts;
    std::unique_ptr<MoreStyleBloc> m_bloc;
    QVBoxLayout *m_column;
    AIWinTapBar *m_tabs = nullptr;
    int m_tabCount = 0;
    QStackedWidget *m_content;
    QStackedWidget *m_rightPart;
    PanelListview *m_strip;
    QWidget *m_advanced;
    GenerateButton *m_generate;
    InsertBtn *m_insert;
    QScrollArea *m_scroll = nullptr;
    QHBoxLayout *m_tileRow = nullptr;
    Arrow *m_leftArrow = nullptr;
    Arrow *m_rightArrow = nullptr;
    QList<QWidget *> m_tiles;
    QWidget *m_generatingTile = nullptr;
    // What the history strip was built for: the pids in order, and whether it led with the
    // generating tile.
    QStringList m_builtPids;
    bool m_builtGenerating = false;
};
