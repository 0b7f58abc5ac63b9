/*
 * Passes key presses and releases through the platform's LogicalKeyboard to a shared recorder, and
 * paints the text that recorder holds. Being shown is what brings the keyboard focus here; from
 * then on the recorder decides what a key means, and this widget just repaints when told to.
 */
#include "hotkeywin/hot_key_recorder_view.h"

#include "hotkey/hot_key_recorder.h"
#include "ui/text_styles.h"

#include <QKeyEvent>
#include <QPainter>

HotKeyRecorderView::HotKeyRecorderView(std::shared_ptr<HotKeyRecorder> recorder, QWidget *parent)
    : QWidget(parent)
    , m_recorder(std::move(recorder))
    , m_keyboard(LogicalKeyboard::forPlatform())
{
    setObjectName(QStringLiteral("hotKeyRecorder"));
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    setAttribute(Qt::WA_TranslucentBackground);
}

HotKeyRecorderView::~HotKeyRecorderView() = default;

QString HotKeyRecorderView::text() const
{
    return m_recorder->text();
}

bool HotKeyRecorderView::event(QEvent *event)
{
    // Every key is the recorder's: no shortcut of the window takes one first.
    if (event->type() == QEvent::ShortcutOverride) {
        // Accepting the override makes Qt send the key on as an ordinary press, which ends in
        // take().
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

bool HotKeyRecorderView::focusNextPrevChild(bool)
{
    // Tab and Backtab go to keyPressEvent like any other key.
    return false;
}

void HotKeyRecorderView::keyPressEvent(QKeyEvent *event)
{
    take(event);
}

void HotKeyRecorderView::keyReleaseEvent(QKeyEvent *event)
{
    take(event);
}

// The event is accepted even if the recorder makes nothing of it, so it does not travel on to the
// parent widgets.
void HotKeyRecorderView::take(QKeyEvent *event)
{
    event->accept();
    if (m_recorder->handle(m_keyboard.read(*event)))
        update();
}

void HotKeyRecorderView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The editing starts with the keyboard here, wherever the focus was.
    setFocus(Qt::OtherFocusReason);
}

void HotKeyRecorderView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const TextStyle style = Font_Semibold_600(16);
    painter.setFont(style.font);
    painter.setPen(style.color);
    // Elided to the widget's width, since centred text that is too long would lose both its ends.
    painter.drawText(rect(), Qt::AlignCenter, painter.fontMetrics().elidedText(text(), Qt::ElideRight, width()));
}

#include "moc_hot_key_recorder_view.cpp"
