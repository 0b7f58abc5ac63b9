/*
 * Lays out a state page as one column, built once in the constructor: stretch, picture, text,
 * optional button, stretch. The children paint themselves, and the page's own paintEvent just
 * fills the grey behind them. The button is a ButtonFace, which draws, handed to an ImageTap
 * together with the tap callback.
 */
#include "ui/lists/empty_state_widget.h"

#include "platform/screen_adapter2.h"
#include "ui/controls/image_tap.h"
#include "ui/text_styles.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

int units(double n)
{
    return qRound(sd(n));
}

// The button's face: its picture fitted inside and the label centred on it.
class ButtonFace : public QWidget {
public:
    ButtonFace(QString label, QPixmap background, QWidget *parent = nullptr)
        : QWidget(parent)
        , m_label(std::move(label))
        , m_background(std::move(background))
    {
        setFixedSize(units(220), units(72));
        // The label is painted, not a child widget, so the accessible name is what gives it to
        // assistive tools.
        setAccessibleName(m_label);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        if (!m_background.isNull()) {
            // Keeping the aspect ratio can leave space free on one axis: in a 220 by 72 face a 440
            // by 72 picture becomes 220 by 36 and, once centred, starts 18 below the top.
            const QSizeF fitted = m_background.deviceIndependentSize().scaled(QSizeF(size()), Qt::KeepAspectRatio);
            QRectF target(QPointF(), fitted);
            target.moveCenter(QRectF(rect()).center());
            painter.drawPixmap(target, m_background, QRectF(m_background.rect()));
        }
        painter.setPen(Qt::white);
        painter.setFont(Font_Regular_400(Qt::white, 30).font);
        painter.drawText(rect(), Qt::AlignCenter, m_label);
    }

private:
    QString m_label;
    QPixmap m_background;
};

} // namespace

EmptyStateWidget::EmptyStateWidget(QWidget *picture, const QString &text, std::optional<Button> button, QWidget *parent)
    : QWidget(parent)
    , m_picture(picture)
    , m_text(new QLabel(text, this))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addStretch(1);
    layout->addWidget(m_picture, 0, Qt::AlignHCenter);
    layout->addSpacing(units(20));

    m_text->setFont(Font_Regular_400(Qt::white, 16).font);
    m_text->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setWordWrap(true);
    layout->addWidget(m_text);

    if (button) {
        // The gap belongs to the button: without one the text ends the column.
        layout->addSpacing(units(40));
        // The page may be rebuilt by its own tap (a retry reloads the list): the action must not
        // need the page afterwards, so it holds the callback, not the page.
        m_button = new ImageTap([onTap = std::move(button->onTap)] {
            if (onTap)
                onTap();
        }, new ButtonFace(button->text, std::move(button->background)), this);
        layout->addWidget(m_button, 0, Qt::AlignHCenter);
    }
    // Matches the stretch above the picture, so the column stays vertically centred.
    layout->addStretch(1);
}

void EmptyStateWidget::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), QColor::fromRgba(pageColor));
}

#include "moc_empty_state_widget.cpp"
