#pragma once

#include "prompts/pager_indicator_item.h"

#include <QWidget>

#include <functional>

// A tile of the history pager: a page number or an arrow. A disabled arrow shows faded and takes
// no tap; a release on an enabled tile reports its page.
class PagerTile : public QWidget {
    Q_OBJECT
public:
    PagerTile(PagerIndicatorItem item, std::function<void(int page)> tapped, QWidget *parent = nullptr);

    const PagerIndicatorItem &item() const { return m_item; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    PagerIndicatorItem m_item;
    std::function<void(int)> m_tapped;
};
