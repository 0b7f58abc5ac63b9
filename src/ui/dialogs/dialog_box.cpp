/*
 * Provides the rounded panel and the single column that dialogs fill with their content. The width
 * is fixed in the constructor and the height follows from the wrapped content through sizeHint,
 * while paintEvent draws the background.
 */
#include "ui/dialogs/dialog_box.h"

#include "platform/screen_adapter2.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

DialogBox::DialogBox(QWidget *parent)
    : QWidget(parent)
    , m_column(new QVBoxLayout(this))
{
    // paintEvent fills only the rounded shape; the corners outside it must let what lies behind
    // show through.
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedWidth(qRound(sd(designWidth)));
    m_column->setContentsMargins(qRound(sd(20)), qRound(sd(24)), qRound(sd(20)), qRound(sd(24)));
    m_column->setSpacing(0);
}

QSize DialogBox::sizeHint() const
{
    // As tall as the column needs at the box's fixed width (a dialog may fix another): wrapped
    // texts take their lines.
    const int width = minimumWidth() > 0 ? minimumWidth() : qRound(sd(designWidth));
    // Wrapped labels make the height depend on the width: a text that breaks into one more line
    // makes the box taller by that line.
    const int height = hasHeightForWidth() ? heightForWidth(width) : QWidget::sizeHint().height();
    return QSize(width, height);
}

double DialogBox::cornerRadius() const
{
    return sd(designCornerRadius);
}

QLabel *DialogBox::label(const QString &text, const TextStyle &style, bool centred)
{
    // The label has no parent yet; it gets one when the caller adds it to a layout.
    auto *label = new QLabel(text);
    label->setFont(style.font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, style.color);
    label->setPalette(palette);
    label->setWordWrap(true);
    // Plain text keeps Qt from reading tags in a text as formatting: <b> shows as typed.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(centred ? Qt::AlignCenter : (Qt::AlignLeft | Qt::AlignVCenter));
    return label;
}

void DialogBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(background);
    const double radius = cornerRadius();
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
}

#include "moc_dialog_box.cpp"
