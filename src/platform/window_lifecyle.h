#pragma once

#include <QObject>

// Turns a window's resize, focus and blur into events on the window's bus; every other
// window-management event is ignored. The main window has all three; a tool window its focus and
// blur alone, since its pages tell their own resizes.
class WindowLifecyle : public QObject {
    Q_OBJECT
public:
    enum class Watch { resizeAndFocus, focusOnly };

    explicit WindowLifecyle(QObject *parent = nullptr, Watch watch = Watch::resizeAndFocus);

    void onWindowResized();
    void onWindowFocus();
    void onWindowBlur();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Watch m_watch;
};
