#pragma once

#include <QPoint>
#include <QWidget>

#include <functional>

// Makes its child a window-move area: a pan that starts anywhere on it (transparent parts
// included) asks the system to move the window with the pointer, while plain taps still reach the
// child. A double click does nothing: it neither maximises nor restores the window.
class DragToMoveAreaNoDouble : public QWidget {
    Q_OBJECT
public:
    // `startMove` runs at the start of a pan; by default the top-level window's system move.
    explicit DragToMoveAreaNoDouble(QWidget *child, QWidget *parent = nullptr,
                                    std::function<void()> startMove = {});

    QWidget *child() const { return m_child; }

    // The system move of `widget`'s top-level window (QWindow::startSystemMove).
    static void startSystemMove(QWidget *widget);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    // True when the event was taken as part of a pan.
    bool follow(QEvent *event);

    QWidget *m_child;
    std::function<void()> m_startMove;
    bool m_pressed = false;
    bool m_moving = false;
    QPoint m_pressAt;
};
