#pragma once

#include <QColor>
#include <QWidget>

// A plain box in the panel's colours with rounded corners, optionally outlined.
class PanelBox : public QWidget {
public:
    explicit PanelBox(QColor fill, double radius = 4, QWidget *parent = nullptr);
    void setBorder(bool border);
    void setFill(QColor fill);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_fill;
    double m_radius;
    bool m_border = false;
};
