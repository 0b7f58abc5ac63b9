#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

// Tells its owner about every mouse press in the application that lands outside one widget,
// while it is active. An input that should give up the focus on a click anywhere else uses it:
// a click on a control that takes no focus would leave the focus where it was.
class OutsidePressWatcher : public QObject {
    Q_OBJECT
public:
    OutsidePressWatcher(QWidget *inside, std::function<void()> pressedOutside);
    ~OutsidePressWatcher() override;

    void setActive(bool active);
    bool isActive() const { return m_active; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_inside;
    std::function<void()> m_pressedOutside;
    bool m_active = false;
};
