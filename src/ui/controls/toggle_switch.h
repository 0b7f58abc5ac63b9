#pragma once

#include <QWidget>

#include <functional>

class QVariantAnimation;

// An on/off switch: a pill whose knob slides to the right (on, the accent gradient) or the left
// (off, grey) over 200 ms. A click flips it and tells the owner the new value; setOn from the
// owner moves it without telling. Sizes are logical pixels.
class ToggleSwitch : public QWidget {
    Q_OBJECT
public:
    static constexpr int slideMs = 200;

    ToggleSwitch(QSize size, bool on, std::function<void(bool)> onChanged, QWidget *parent = nullptr);

    bool isOn() const { return m_on; }
    void setOn(bool on);
    // Where the knob is, from 0 (off) to 1 (on); between them while it slides.
    double knobPosition() const { return m_position; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void slideTo(bool on);

    bool m_on;
    double m_position;
    bool m_pressed = false;
    std::function<void(bool)> m_onChanged;
    QVariantAnimation *m_slide;
};
