#pragma once

#include <QWidget>

#include <functional>

class StaggeredGridLayout;

// The grid of a staggered list: a header tile over every column, then the items one column each,
// each tile fading in when the grid is first shown, one after another by tile index.
class StaggeredGrid : public QWidget {
    Q_OBJECT
public:
    static constexpr int entranceMs = 10;

    // `tile(0)` is the header; `tile(i)` for i >= 1 is item i - 1. Each is built once, here.
    StaggeredGrid(int columns, int tileCount, const std::function<QWidget *(int tile)> &tile,
                  QWidget *parent = nullptr);

    int columnCount() const;
    int tileCount() const;
    QWidget *tile(int index) const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void startEntrance();

    StaggeredGridLayout *m_layout;
    bool m_entered = false;
};
