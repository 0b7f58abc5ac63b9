#pragma once

#include <QPixmap>
#include <QSize>
#include <QWidget>

#include <functional>

// A picture that acts as a button: while pressed it shrinks to 85 % and fades to 95 % opacity;
// its action runs on release over it, through the window's tap guard. The picture is drawn at
// `iconSize` in the middle of the widget, whose size may be larger (a touch box).
class IconTap : public QWidget {
    Q_OBJECT
public:
    static constexpr double pressedScale = 0.85;
    static constexpr double pressedOpacity = 0.95;

    IconTap(const QPixmap &picture, QSize iconSize, std::function<void()> action, QWidget *parent = nullptr);

    bool isPressed() const { return m_pressed; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QPixmap m_picture;
    QSize m_iconSize;
    std::function<void()> m_action;
    bool m_pressed = false;
};
