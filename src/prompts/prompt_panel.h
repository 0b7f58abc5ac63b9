#pragma once

#include <QColor>
#include <QWidget>

// A box filled with one colour, its corners rounded: the window's panels and bands.
class PromptPanel : public QWidget {
    Q_OBJECT
public:
    PromptPanel(QColor fill, double designRadius, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_fill;
    double m_radius;
};
