#include "prompts/pager_ellipsis.h"

#include "core/event_bus.h"
#include "core/global_events.h"
#include "core/text_controller.h"
#include "core/timer_service.h"
#include "prompts/focus_node.h"
#include "prompts/history_pager_plan.h"
#include "prompts/outside_press_watcher.h"
#include "prompts/prompt_look.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygonF>

using PromptLook::px;

namespace {

// An arrow of the page input: acts on press, so the leave timer that the same press started
// is stopped before it fires.
class PressArrow : public QWidget {
public:
    PressArrow(bool up, std::function<void()> pressed, QWidget *parent)
        : QWidget(parent)
        , m_up(up)
        , m_pressed(std::move(pressed))
    {
        setFixedSize(px(10), px(8));
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        const double w = width(), h = height();
        const double top = m_up ? h * 0.75 : h * 0.25;
        const double tip = m_up ? h * 0.25 : h * 0.75;
        painter.drawPolygon(QPolygonF{QPointF(w * 0.2, top), QPointF(w * 0.5, tip), QPointF(w * 0.8, top)});
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        event->accept();
        if (event->button() == Qt::LeftButton && m_pressed)
            m_pressed();
    }

private:
    bool m_up;
    std::function<void()> m_pressed;
};

} // namespace

PagerEllipsis::PagerEllipsis(QWidget *parent)
    : QWidget(parent)
    , m_input(new QLineEdit(this))
{
    setFixedSize(px(24), px(24));
    setCursor(Qt::PointingHandCursor);
    m_input->setObjectName(QStringLiteral("pagerInput"));
    m_input->setGeometry(px(2), 0, px(28), px(24));
    m_input->setAlignment(Qt::AlignCenter);
    m_input->setFont(PromptLook::font(14));
    m_input->setFrame(false);
    // Its menu would take the focus, and so close the input and change the page.
    m_input->setContextMenuPolicy(Qt::NoContextMenu);
    m_input->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; color: white; border: none; }"));
    m_input->installEventFilter(this);
    m_input->hide();
    connect(m_input, &QLineEdit::textEdited, this, &PagerEllipsis::edited);
    connect(m_input, &QLineEdit::returnPressed, this, &PagerEllipsis::submit);
    m_up = new PressArrow(true, [this] { step(1); }, this);
    m_down = new PressArrow(false, [this] { step(-1); }, this);
    m_up->setGeometry(px(30), px(3), px(10), px(8));
    m_down->setGeometry(px(30), px(13), px(10), px(8));
    m_up->hide();
    m_down->hide();
    m_pressAway = new OutsidePressWatcher(m_input, [this] { startLeaveTimer(); });
}

PagerEllipsis::~PagerEllipsis() = default;

void PagerEllipsis::startLeaveTimer()
{
    m_leaveTimer = TimerService::instance().start(leaveDelayMs, false, [this] { leave(); });
}

void PagerEllipsis::stopLeaveTimer()
{
    m_leaveTimer.reset();
}

void PagerEllipsis::bind(Binding binding)
{
    m_b = std::move(binding);
}

void PagerEllipsis::forget()
{
    if (!m_open)
        m_remembered.clear();
}

void PagerEllipsis::open()
{
    if (m_open || !m_b.text)
        return;
    setOpen(true);
    const QString fill = QString::number(m_b.fill ? m_b.fill() : 1);
    m_remembered = fill;
    setInput(fill);
    // The number is a suggestion: what the user types replaces it, as in any page field.
    m_input->selectAll();
    m_input->setFocus(Qt::MouseFocusReason);
    if (m_b.opened)
        m_b.opened();
}

void PagerEllipsis::setOpen(bool open)
{
    m_open = open;
    setFixedSize(px(open ? 42 : 24), px(24));
    m_input->setVisible(open);
    m_up->setVisible(open);
    m_down->setVisible(open);
    setCursor(open ? Qt::ArrowCursor : Qt::PointingHandCursor);
    update();
}

void PagerEllipsis::setInput(const QString &text)
{
    m_input->setText(text);
    m_input->setCursorPosition(int(text.size()));
    if (m_b.text)
        m_b.text->setText(text);
}

void PagerEllipsis::edited(const QString &typed)
{
    const QString kept = HistoryPagerPlan::acceptInput(typed);
    if (kept != typed)
        m_input->setText(kept);
    if (m_b.text)
        m_b.text->setText(kept);
    m_remembered = HistoryPagerPlan::remembered(kept, m_b.totalPages ? m_b.totalPages() : 1, m_remembered);
}

void PagerEllipsis::step(int delta)
{
    stopLeaveTimer();
    if (m_input->text().isEmpty())
        return;
    setInput(HistoryPagerPlan::stepped(m_input->text(), delta, m_b.totalPages ? m_b.totalPages() : 1));
}

void PagerEllipsis::submit()
{
    const QString typed = m_input->text();
    m_submitting = true;
    m_input->clearFocus();
    m_submitting = false;
    bool ok = false;
    const int page = typed.toInt(&ok);
    // As typed: a page beyond the count is the history's to refuse.
    if (ok)
        sendEvent(HistoryPageChange{page});
}

void PagerEllipsis::leave()
{
    // The focus loss sends the page (left()).
    if (m_input->hasFocus())
        m_input->clearFocus();
}

void PagerEllipsis::left(const QString &remembered)
{
    // Enter sent its own page; a pager that took the ellipsis away has moved to a page already.
    if (m_submitting || isHidden() || remembered.isEmpty())
        return;
    // After the history's own page change for the typed number: this one decides the page.
    sendEvent(HistoryPageChange{remembered.toInt()});
}

bool PagerEllipsis::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_input && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        const bool focused = event->type() == QEvent::FocusIn;
        const bool wasOpen = m_open;
        m_pressAway->setActive(focused);
        if (!focused) {
            stopLeaveTimer();
            setOpen(false);
        }
        if (m_b.focus)
            m_b.focus->setFocused(focused);
        // A click on a control that takes the focus (the search field, the preview) leaves the
        // input at once, before the leave timer of the same press: the same page change.
        if (!focused && wasOpen)
            left(m_remembered);
    }
    return QWidget::eventFilter(watched, event);
}

void PagerEllipsis::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (m_open) {
        painter.setPen(QPen(Qt::white, 1));
        painter.setBrush(PromptLook::dark);
        painter.drawRoundedRect(box, px(4), px(4));
        return;
    }
    PromptLook::fillRounded(painter, box, px(4), PromptLook::dark, false);
    painter.setPen(PromptLook::hint);
    painter.setFont(PromptLook::font(14));
    painter.drawText(box, Qt::AlignCenter, QStringLiteral("..."));
}

void PagerEllipsis::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    if (event->button() == Qt::LeftButton && !m_open)
        open();
}

#include "moc_pager_ellipsis.cpp"
