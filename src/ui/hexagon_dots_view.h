#pragma once

#include <QColor>
#include <QWidget>

class QVariantAnimation;

// A loading animation: six dots on a hexagon, one after the other lit in turn. Stands in for the
// shared loading animation of the controls library until that one exists.
class HexagonDotsView : public QWidget {
    Q_OBJECT
public:
    HexagonDotsView(const QColor &color, double size, QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QColor m_color;
    double m_size;
    double m_phase = 0;
    QVariantAnimation *m_animation;
};
