#pragma once

#include <QColor>
#include <QWidget>

// A filled circle of one colour (the engine indicator's connection dot). The diameter is in logical
// pixels; callers pass design lengths through sd().
class X_Circle : public QWidget {
    Q_OBJECT
public:
    X_Circle(const QColor &color, double diameter, QWidget *parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor &color);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
    double m_diameter;
};
