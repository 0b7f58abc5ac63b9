#pragma once

#include <QLayout>
#include <QList>

// A staggered (masonry) grid: equal columns, each tile as high as its content at the column's
// width, every one-column tile placed at the top of the column that ends highest (the leftmost on
// a tie). A tile that spans every column starts below the lowest column end. No gaps between tiles.
class StaggeredGridLayout : public QLayout {
public:
    explicit StaggeredGridLayout(int columns, QWidget *parent = nullptr);
    ~StaggeredGridLayout() override;

    int columnCount() const { return m_columns; }
    // The tiles are placed in the order they are added.
    void addTile(QWidget *tile, bool spansAllColumns);

    void addItem(QLayoutItem *item) override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    int count() const override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;

private:
    struct Tile {
        QLayoutItem *item;
        bool fullSpan;
    };

    // Where each tile goes in `area`; the height the tiles take is returned through `height`.
    QList<QRect> place(const QRect &area, int *height) const;

    int m_columns;
    QList<Tile> m_tiles;
};
