#include "ui/toast_view.h"

#include "platform/screen_adapter2.h"
#include "ui/text_styles.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QtMath>

#include <cmath>

namespace {

constexpr double maxBoxWidth = 360;
constexpr double cornerRadius = 16;
constexpr double bottomGap = 50;
constexpr double lineHeightFactor = 1.2;

// Lays `text` out in lines of `width`, each `lineHeight` tall with its glyphs in the middle of it.
QSizeF layoutLines(QTextLayout &layout, double width, double lineHeight, int *lineCount = nullptr)
{
    layout.beginLayout();
    double y = 0;
    double widest = 0;
    int lines = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y + (lineHeight - line.height()) / 2));
        widest = qMax(widest, line.naturalTextWidth());
        y += lineHeight;
        ++lines;
    }
    layout.endLayout();
    if (lineCount)
        *lineCount = lines;
    return QSizeF(std::ceil(widest), y);
}

QTextOption textOption(ToastView::Position position)
{
    QTextOption option(position == ToastView::Position::centre ? Qt::AlignHCenter : Qt::AlignLeft);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return option;
}

} // namespace

ToastView::ToastView(QWidget *window)
    : QWidget(window)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    window->installEventFilter(this);
    hide();
}

void ToastView::present(const QString &message, Position position, double designFontSize)
{
    m_message = message;
    m_position = position;
    m_font = Font_Regular_400(Qt::white, designFontSize).font;
    place();
    show();
    // Above the page and above any dialog opened since.
    raise();
    update();
}

ToastView::Padding ToastView::padding() const
{
    if (m_position == Position::centre)
        return {sd(12), sd(8), sd(12), sd(14)};
    return {sd(16), sd(10), sd(16), sd(10)};
}

QSizeF ToastView::textSize(double width, int *lineCount) const
{
    QTextLayout layout(m_message, m_font);
    layout.setTextOption(textOption(m_position));
    return layoutLines(layout, width, m_font.pixelSize() * lineHeightFactor, lineCount);
}

double ToastView::balancedWidth(const QString &message, const QFont &font, Position position, double limit)
{
    // A message one line too long for the box would leave its last word (or character) alone on a
    // line of its own: the lines share the words instead, as evenly as their count allows.
    QTextLayout layout(message, font);
    layout.setTextOption(textOption(position));
    const double lineHeight = font.pixelSize() * lineHeightFactor;
    const auto linesAt = [&](double width) {
        int count = 0;
        layoutLines(layout, width, lineHeight, &count);
        return count;
    };
    const int lines = linesAt(limit);
    // The search runs on whole pixels only: the limit (the window less its margins, scaled) is
    // seldom whole, and halving between it and a whole width can stop moving a pixel short of it.
    int fits = int(std::floor(limit));
    if (fits < 1 || linesAt(fits) > lines)
        return limit;
    int tooNarrow = 0;
    while (fits - tooNarrow > 1) {
        const int middle = tooNarrow + (fits - tooNarrow) / 2;
        (linesAt(middle) <= lines ? fits : tooNarrow) = middle;
    }
    return fits;
}

QStringList ToastView::lines() const
{
    QTextLayout layout(m_message, m_font);
    layout.setTextOption(textOption(m_position));
    layoutLines(layout, m_lineWidth, m_font.pixelSize() * lineHeightFactor);
    QStringList out;
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        out.append(m_message.mid(line.textStart(), line.textLength()));
    }
    return out;
}

void ToastView::place()
{
    QWidget *window = parentWidget();
    const Padding pad = padding();
    // At most 360 units wide, and never wider than the window.
    const double boxLimit = qMin(sd(maxBoxWidth), double(window->width()));
    const double textLimit = qMax(1.0, boxLimit - pad.left - pad.right);
    m_lineWidth = balancedWidth(m_message, m_font, m_position, textLimit);
    m_textSize = textSize(m_lineWidth);
    // The box holds the lines' whole width: drawn at that width, they break where they were measured.
    const QSize box(qCeil(m_lineWidth + pad.left + pad.right), qCeil(m_textSize.height() + pad.top + pad.bottom));
    QRect frame(QPoint(0, 0), box);
    if (m_position == Position::centre) {
        frame.moveCenter(window->rect().center());
    } else {
        frame.moveLeft((window->width() - box.width()) / 2);
        frame.moveBottom(window->height() - qRound(sd(bottomGap)) - 1);
    }
    setGeometry(frame);
}

void ToastView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()), sd(cornerRadius), sd(cornerRadius));
    painter.fillPath(box, QColor::fromRgba(0xCC000000));

    const Padding pad = padding();
    QTextLayout layout(m_message, m_font);
    layout.setTextOption(textOption(m_position));
    layoutLines(layout, m_lineWidth, m_font.pixelSize() * lineHeightFactor);
    painter.setPen(Qt::white);
    layout.draw(&painter, QPointF(pad.left, pad.top));
}

bool ToastView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible())
        place();
    return QWidget::eventFilter(watched, event);
}

#include "moc_toast_view.cpp"
