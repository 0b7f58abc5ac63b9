#pragma once

#include <QWidget>

#include <functional>

// A tappable wrapper around one child view: while pressed the child is drawn shrunk around its
// centre and faded; a tap (press and release inside) runs the action through the window's tap
// guard (ValidHit). CommonTap, IconTap and ImageTap differ only in the press effect.
class ScaleTap : public QWidget {
    Q_OBJECT
public:
    struct PressEffect {
        double scale = 1.0;
        double opacity = 1.0;
    };

    ScaleTap(std::function<void()> action, QWidget *child, PressEffect effect, QWidget *parent = nullptr);

    QWidget *child() const { return m_child; }
    bool isPressed() const { return m_pressed; }
    PressEffect pressEffect() const { return m_effect; }

signals:
    // A tap the guard let through, after its action ran.
    void tapped();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void setPressed(bool pressed);

    std::function<void()> m_action;
    QWidget *m_child;
    PressEffect m_effect;
    bool m_pressed = false;
};
