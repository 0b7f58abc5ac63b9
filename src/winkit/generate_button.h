#pragma once

#include "winkit/button_rules.h"

#include <QWidget>

#include <functional>

class QVariantAnimation;

// The generate button of the panel's bottom bar: a pill in the highlighted gradient while idle,
// grey while Photoshop is being asked, and while generating a progress pill filled from the left
// with a turning loading mark before its text.
class GenerateButton : public QWidget {
    Q_OBJECT
public:
    static constexpr double designWidth = 300;
    static constexpr double designHeight = 44;

    explicit GenerateButton(std::function<void()> onTap, QWidget *parent = nullptr);

    // Only the first `elidable` characters of `text` (an engine's name before the state) give way
    // when the text is too long for the pill; -1: the whole text.
    void show(ButtonRules::ButtonLook look, const QString &text, double progress, qsizetype elidable = -1);
    ButtonRules::ButtonLook look() const { return m_look; }
    QString text() const { return m_text; }
    // The text as the pill shows it at its size: a text too long for it is cut with an ellipsis,
    // in its elidable part while the rest fits, so that a long engine name still ends with the state.
    QString shownText() const;
    double progress() const { return m_progress; }
    bool spinning() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    // The width the text may take inside the pill's round ends (and the loading mark).
    double textRoom() const;

    std::function<void()> m_onTap;
    ButtonRules::ButtonLook m_look = ButtonRules::ButtonLook::active;
    QString m_text;
    qsizetype m_elidable = -1;
    double m_progress = 0;
    bool m_pressed = false;
    QVariantAnimation *m_spin;
};
