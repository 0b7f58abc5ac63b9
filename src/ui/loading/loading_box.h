#pragma once

#include <QColor>
#include <QWidget>

class HexagonDotsView;

// A box that fills the space it is given in one colour, with the loading animation in its middle:
// what a page or a list shows while its first data loads.
class LoadingBox : public QWidget {
    Q_OBJECT
public:
    // `dotsSize` in pixels (callers pass a length through sd()).
    LoadingBox(QColor background, QColor dotsColor, int dotsSize, QWidget *parent = nullptr);

    QColor background() const { return m_background; }
    HexagonDotsView *dots() const { return m_dots; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_background;
    HexagonDotsView *m_dots;
};
