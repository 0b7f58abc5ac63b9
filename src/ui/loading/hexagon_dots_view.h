#pragma once

#include <QColor>
#include <QWidget>

class QVariantAnimation;

// The loading animation of the screens: six dots on the corners of a hexagon that light up one
// after another, round and round, while the view is shown.
class HexagonDotsView : public QWidget {
    Q_OBJECT
public:
    static constexpr int cycleMs = 1200;

    // `size` is the side of the square the hexagon fills, in pixels; a fraction (a design length
    // through sd()) is drawn as it is, in a widget of the next whole size.
    HexagonDotsView(QColor colour, double size, QWidget *parent = nullptr);

    QColor colour() const { return m_colour; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QColor m_colour;
    double m_size;
    QVariantAnimation *m_turn;
};
