/*
 * Maps a range of doubles onto the whole-number positions of a QSlider, so the base class holds a
 * stop from 0 to the number of divisions and never the value itself. A mouse press or drag becomes
 * a stop, setValue stores it, and the resulting valueChanged is passed on as moved with the
 * converted value. showValue stores a stop too, but with signals blocked. Hit testing and painting
 * share one track rectangle, so the knob is drawn where the pointer put it.
 */
#include "winkit/advance_slider.h"

#include "platform/screen_adapter2.h"
#include "ui/controls/button_widgets.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>

#include <algorithm>
#include <cmath>

namespace {

constexpr double knobUnits = 16;
constexpr double trackUnits = 4;
const QColor trackColour = QColor::fromRgba(0xFF2E2E2E);

} // namespace

AdvanceSlider::AdvanceSlider(double min, double max, int divisions, QWidget *parent)
    : QSlider(Qt::Horizontal, parent)
    , m_min(min)
    , m_max(max)
    , m_divisions(divisions)
    , m_trackColour(trackColour)
{
    setRange(0, divisions);
    setSingleStep(1);
    // Whole-number division gives 0 below ten divisions, so the step is held at 1 or more; 25
    // divisions give 2.
    setPageStep(std::max(1, divisions / 10));
    setMinimumHeight(qRound(sd(knobUnits + 8)));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QSlider::valueChanged, this, [this](int stop) { emit moved(valueAt(stop)); });
}

// Multiplies before dividing, all in double: for 0 to 1 in 20 divisions, stop 7 gives 0.35.
double AdvanceSlider::valueAt(int stop) const
{
    return m_min + stop * (m_max - m_min) / m_divisions;
}

// The inverse of valueAt: 0.36 in a range of 0 to 1 with 20 divisions is 7.2, so stop 7. The span
// is the divisor, so min and max must differ.
int AdvanceSlider::stopOf(double value) const
{
    const double stop = std::round((value - m_min) * m_divisions / (m_max - m_min));
    return int(std::clamp(stop, 0.0, double(m_divisions)));
}

void AdvanceSlider::setTrackColour(QColor colour)
{
    m_trackColour = colour;
    update();
}

void AdvanceSlider::showValue(double value)
{
    // Without the blocker the change would come back through moved as if the user had made it.
    const QSignalBlocker quiet(this);
    setValue(stopOf(value));
    update();
}

QRectF AdvanceSlider::track() const
{
    // The knob's centre reaches both ends of the track, the knob itself stays inside the widget.
    const double knob = sd(knobUnits);
    const double height = sd(trackUnits);
    return QRectF(knob / 2, (this->height() - height) / 2, width() - knob, height);
}

int AdvanceSlider::stopAt(double x) const
{
    const QRectF line = track();
    // A widget no wider than its knob has no track, and the check then yields stop 0 instead of
    // dividing by zero. On a track from 8 to 208, x = 108 is 0.5, so stop 10 of 20.
    const double fraction = line.width() > 0 ? (x - line.left()) / line.width() : 0;
    return int(std::clamp(std::round(fraction * m_divisions), 0.0, double(m_divisions)));
}

void AdvanceSlider::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // A press anywhere on the track goes there at once, as a drag does.
    setSliderDown(true);
    setValue(stopAt(event->position().x()));
    event->accept();
}

void AdvanceSlider::mouseMoveEvent(QMouseEvent *event)
{
    // The down flag set by a left press marks a drag; without it a move is left to the parent.
    if (!isSliderDown()) {
        event->ignore();
        return;
    }
    setValue(stopAt(event->position().x()));
    event->accept();
}

void AdvanceSlider::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !isSliderDown()) {
        event->ignore();
        return;
    }
    setSliderDown(false);
    update();
    event->accept();
}

void AdvanceSlider::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF line = track();
    const double radius = line.height() / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_trackColour);
    painter.drawRoundedRect(line, radius, radius);

    const double fraction = m_divisions > 0 ? double(value()) / m_divisions : 0;
    const double x = line.left() + fraction * line.width();
    QRectF filled = line;
    filled.setRight(x);
    // The gradient spans the whole track, not the filled part, so a point keeps its colour while
    // the knob moves past it.
    QLinearGradient gradient(line.topLeft(), line.topRight());
    gradient.setColorAt(0, ButtonWidgets::activeStart);
    gradient.setColorAt(1, ButtonWidgets::activeEnd);
    painter.setBrush(gradient);
    if (filled.width() > 0)
        painter.drawRoundedRect(filled, radius, radius);

    const double knob = sd(knobUnits);
    const QPointF centre(x, height() / 2.0);
    painter.setBrush(QColor(0, 0, 0, 60));
    painter.drawEllipse(centre + QPointF(0, 1), knob / 2 + 1, knob / 2 + 1);
    painter.setBrush(isSliderDown() ? QColor::fromRgba(0xFFE6E6E6) : QColor(Qt::white));
    painter.drawEllipse(centre, knob / 2, knob / 2);
}

#include "moc_advance_slider.cpp"
