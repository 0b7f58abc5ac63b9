#pragma once

#include "panel/panel_sections.h"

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

    void show(PanelSections::ButtonLook look, const QString &text, double progress);
    PanelSections::ButtonLook look() const { return m_look; }
    QString text() const { return m_text; }
    double progress() const { return m_progress; }
    bool spinning() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    std::function<void()> m_onTap;
    PanelSections::ButtonLook m_look = PanelSections::ButtonLook::active;
    QString m_text;
    double m_progress = 0;
    bool m_pressed = false;
    QVariantAnimation *m_spin;
};
