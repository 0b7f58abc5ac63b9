#pragma once

#include "platform/logical_keyboard.h"

#include <QWidget>

#include <memory>

class HotKeyRecorder;

// The edited row's key box content: it takes the keyboard focus while it shows and hands every
// key event to its recorder, so Tab, Enter and Escape record (or are refused) instead of moving
// the focus or acting on the window. It draws the recorder's text.
class HotKeyRecorderView : public QWidget {
    Q_OBJECT
public:
    explicit HotKeyRecorderView(std::shared_ptr<HotKeyRecorder> recorder, QWidget *parent = nullptr);
    ~HotKeyRecorderView() override;

    QString text() const;
    const std::shared_ptr<HotKeyRecorder> &recorder() const { return m_recorder; }

protected:
    bool event(QEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void take(QKeyEvent *event);

    std::shared_ptr<HotKeyRecorder> m_recorder;
    LogicalKeyboard m_keyboard;
};
