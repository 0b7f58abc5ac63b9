#pragma once

#include "model/image_list_item.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class Arrow;
class I18N;
class ImageLoaderX;
class QHBoxLayout;
class QScrollArea;

// The expand panel's strip of results between its two arrows: the generating tile first while a
// generation runs, then a tile per history item (newest first). The selected tile wears the blue
// ring, the hovered one its delete mark. Tiles are made again only when the items change.
class ExtendHistoryStrip : public QWidget {
    Q_OBJECT
public:
    static constexpr double tileSize = 84;
    static constexpr double tileGap = 10;
    static constexpr int scrollMs = 300;

    struct Actions {
        // A tile (the item) or the generating tile (none) was picked.
        std::function<void(std::optional<ImageListItem>)> select;
        std::function<void(int index)> hover;
        std::function<void(const ImageListItem &)> remove;
    };

    ExtendHistoryStrip(std::shared_ptr<I18N> texts, std::shared_ptr<ImageLoaderX> loader, Actions actions,
                       QWidget *parent = nullptr);

    void show(const QList<ImageListItem> &history, bool generating, const QString &selectedPid, int hoverIndex);
    // Draws its texts again in the current language.
    void retranslate();

    QScrollArea *scrollArea() const { return m_scroll; }
    Arrow *arrow(bool left) const { return left ? m_left : m_right; }
    // The tiles in strip order (the generating tile first while there is one).
    QList<QWidget *> tiles() const { return m_tiles; }
    // The delete mark of the tile at `index`, while it shows.
    QWidget *deleteMark(int index) const;
    // A tap on an arrow.
    void scrollBy(bool left);

private:
    void updateArrows();

    std::shared_ptr<I18N> m_texts;
    std::shared_ptr<ImageLoaderX> m_loader;
    Actions m_actions;
    Arrow *m_left;
    Arrow *m_right;
    QScrollArea *m_scroll;
    QWidget *m_row;
    QHBoxLayout *m_rowLayout;
    QList<QWidget *> m_tiles;
    QStringList m_shownPids;
    bool m_shownGenerating = false;
};
