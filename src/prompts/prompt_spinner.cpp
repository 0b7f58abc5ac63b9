/*
 * Repaints a three-quarter ring at the angle an endless animation hands it. Being shown starts the
 * animation and being hidden stops it, so a hidden spinner causes no repaints.
 */
#include "prompts/prompt_spinner.h"

#include "platform/screen_adapter2.h"
#include "prompts/prompt_look.h"

#include <QPainter>
#include <QVariantAnimation>

namespace {

using PromptLook::px;

constexpr double margin = 30;
constexpr double diameter = 36;
constexpr double stroke = 4;

} // namespace

PromptSpinner::PromptSpinner(QWidget *parent)
    : QWidget(parent)
    , m_turn(new QVariantAnimation(this))
{
    // One turn takes a second and a loop count of -1 repeats it until stop(). The angles 0 and 360
    // look alike, so the restart does not show.
    m_turn->setStartValue(0.0);
    m_turn->setEndValue(360.0);
    m_turn->setDuration(1000);
    m_turn->setLoopCount(-1);
    connect(m_turn, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_angle = value.toDouble();
        update();
    });
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize PromptSpinner::sizeHint() const
{
    const int side = 2 * px(margin) + px(diameter);
    return QSize(side, side);
}

void PromptSpinner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double side = sd(diameter);
    const QRectF ring(width() / 2.0 - side / 2, height() / 2.0 - side / 2, side, side);
    painter.setPen(QPen(PromptLook::accentEnd, sd(stroke), Qt::SolidLine, Qt::RoundCap));
    // drawArc() counts in sixteenths of a degree, counter-clockwise, so the minus sign makes the
    // ring turn clockwise: an angle of 90 starts the arc at -1440, and its span is 4320.
    painter.drawArc(ring, int(-m_angle * 16), 270 * 16);
}

void PromptSpinner::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_turn->start();
}

void PromptSpinner::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_turn->stop();
}

#include "moc_prompt_spinner.cpp"
