#pragma once

#include <QColor>
#include <QWidget>

#include <functional>

// The arrow at each end of a history strip: a forward chevron in `colour`, 20 design units wide,
// mirrored when it points left; a tap scrolls the strip (the caller's action).
class Arrow : public QWidget {
    Q_OBJECT
public:
    static constexpr double designWidth = 20;

    Arrow(bool left, std::function<void()> onTap, QColor colour, QWidget *parent = nullptr);

    bool pointsLeft() const { return m_left; }
    QColor colour() const { return m_colour; }
    void setColour(QColor colour);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool m_left;
    std::function<void()> m_onTap;
    QColor m_colour;
    bool m_pressed = false;
};
