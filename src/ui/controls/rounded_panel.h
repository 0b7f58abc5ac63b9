#pragma once

#include <QColor>
#include <QWidget>

// A panel filled with one colour, its corners rounded, behind the controls laid out in it.
class RoundedPanel : public QWidget {
public:
    // `radius` in logical pixels.
    RoundedPanel(QColor colour, double radius, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_colour;
    double m_radius;
};
