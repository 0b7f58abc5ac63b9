#pragma once

#include <QColor>
#include <QSlider>

// The slider of a number setting: a thin track filled in the accent gradient up to a round white
// knob. It stops at `divisions` even steps of its range and reports each position it is moved to
// as a value of that range; a value set from the logic moves it without a report.
class AdvanceSlider : public QSlider {
    Q_OBJECT
public:
    AdvanceSlider(double min, double max, int divisions, QWidget *parent = nullptr);

    double min() const { return m_min; }
    double max() const { return m_max; }
    int divisions() const { return m_divisions; }

    // The value of a stop: min + k * (max - min) / divisions.
    double valueAt(int stop) const;
    // The stop nearest `value`, held within the range.
    int stopOf(double value) const;
    double currentValue() const { return valueAt(value()); }
    // Shows `value` (the stop nearest it) without reporting a move.
    void showValue(double value);
    // The track's unfilled part; the default suits the settings rows' lighter boxes.
    void setTrackColour(QColor colour);

signals:
    void moved(double value);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QRectF track() const;
    int stopAt(double x) const;

    double m_min;
    double m_max;
    int m_divisions;
    QColor m_trackColour;
};
