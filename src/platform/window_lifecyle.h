#pragma once

#include <QObject>

// Turns the main window's resize, focus and blur into events on the window's bus; every other
// window-management event is ignored.
class WindowLifecyle : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    void onWindowResized();
    void onWindowFocus();
    void onWindowBlur();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
