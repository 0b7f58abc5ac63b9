// HoverTapBox: a box that reports the pointer's enter, leave and tap, and paints what it is told to.
#pragma once

#include <QWidget>

#include <functional>

class QPainter;

// A box that reports the pointer's enter and leave and a tap, and paints what it is told to.
class HoverTapBox : public QWidget {
public:
    using QWidget::QWidget;

    std::function<void()> entered;
    std::function<void()> left;
    std::function<void()> tapped;
    std::function<void(QPainter &)> paint;

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_pressed = false;
};
