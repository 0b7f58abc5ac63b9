#include "ui/controls/dropdown_overlay.h"

#include "core/json.h"
#include "platform/startup_trace.h"
#include "ui/controls/valid_hit.h"

#include <QApplication>
#include <QCursor>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVariantAnimation>

namespace {

QString listStyle(int scrollBarWidth)
{
    return QStringLiteral(
               "QListWidget { background: transparent; border: none; outline: none; }"
               "QListWidget::item { border: none; padding-left: 12px; padding-right: 12px; }"
               "QListWidget::item:selected { background: #3AB0FA; }"
               "QScrollBar:vertical { width: %1px; background: transparent; margin: 0; }"
               "QScrollBar::handle:vertical { background: rgba(255, 255, 255, 110); border-radius: 2px; min-height: 24px; }"
               "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
               "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }")
        .arg(scrollBarWidth);
}

// Draws a row's highlight (the current choice, the row under the pointer) beneath its text: the
// list's style sheet gives its rows no background of their own, and the view's own hover, which
// moves only with the pointer, draws nothing.
class RowDelegate : public QStyledItemDelegate {
public:
    RowDelegate(std::function<bool(int row)> lit, QObject *parent)
        : QStyledItemDelegate(parent)
        , m_lit(std::move(lit))
    {
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (m_lit(index.row()))
            painter->fillRect(option.rect, QColor::fromRgba(DropdownOverlay::highlightColour));
        QStyleOptionViewItem plain(option);
        plain.state &= ~QStyle::State_MouseOver;
        QStyledItemDelegate::paint(painter, plain, index);
    }

private:
    std::function<bool(int row)> m_lit;
};

} // namespace

DropdownOverlay::DropdownOverlay(QWidget *anchor, QStringList items, int highlighted, Look look,
                                 std::function<void(const QString &)> onChoose, std::function<void()> onClosed)
    : QWidget(anchor->window())
    , m_anchor(anchor)
    , m_items(std::move(items))
    , m_highlighted(highlighted)
    , m_look(std::move(look))
    , m_onChoose(std::move(onChoose))
    , m_onClosed(std::move(onClosed))
    , m_box(new QWidget(this))
    , m_list(new QListWidget(m_box))
    , m_animation(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("dropdownOverlay"));
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    m_box->setAttribute(Qt::WA_TranslucentBackground);
    m_box->setGraphicsEffect(new QGraphicsOpacityEffect(m_box));

    m_list->setStyleSheet(listStyle(5));
    m_list->setFont(m_look.font);
    m_list->setTextElideMode(Qt::ElideRight);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setMouseTracking(true);
    m_list->setFrameShape(QFrame::NoFrame);
    QPalette colours = m_list->palette();
    colours.setColor(QPalette::Text, m_look.textColour);
    m_list->setPalette(colours);
    for (qsizetype row = 0; row < m_items.size(); ++row) {
        auto *item = new QListWidgetItem(m_items[row], m_list);
        item->setSizeHint(QSize(0, m_look.rowHeight));
        item->setForeground(m_look.textColour);
    }
    m_list->setItemDelegate(
        new RowDelegate([this](int row) { return row == m_highlighted || row == m_hovered; }, m_list));
    // The hover is drawn from the pointer's place, not from the view's own hover: the view learns
    // of the pointer only when it moves, and while the list slides a still pointer lies over
    // another row at every frame.
    m_list->viewport()->installEventFilter(this);
    connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { followPointer(); });
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        const int row = m_list->row(item);
        ValidHit::run([this, row] { chooseRow(row); });
    });

    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->setDuration(m_look.durationMs);
    m_animation->setEasingCurve(m_look.curve);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this] { place(); });
    connect(m_animation, &QVariantAnimation::finished, this, [this] {
        if (m_animation->direction() != QAbstractAnimation::Backward)
            return;
        if (m_onClosed)
            m_onClosed();
        deleteLater();
    });

    parentWidget()->installEventFilter(this);
    anchor->installEventFilter(this);
    setGeometry(parentWidget()->rect());
    place();
    show();
    raise();
    // The open list has the keyboard, so Escape reaches it (and typing does not reach the page).
    m_focusBefore = QApplication::focusWidget();
    setFocusPolicy(Qt::StrongFocus);
    setFocus(Qt::PopupFocusReason);
    // For the real-window tests, which cannot see the list.
    if (StartupTrace::enabled())
        StartupTrace::record("dropdownMenu", Json{{"open", true}, {"rows", m_items.size()}});
    run(true);
    // The placement is checked once, after the list's first frame.
    QTimer::singleShot(0, this, [this] { checkPlacement(); });
}

DropdownOverlay::~DropdownOverlay() = default;

bool DropdownOverlay::fitsBelow(int windowHeight, int outerTop, int listHeight)
{
    return listHeight <= windowHeight - outerTop;
}

double DropdownOverlay::openness() const
{
    return m_animation->currentValue().toDouble();
}

QRect DropdownOverlay::listBoxRect() const
{
    if (!m_anchor)
        return {};
    const QRect anchor(m_anchor->mapTo(parentWidget(), QPoint(0, 0)), m_anchor->size());
    const int height = m_look.boxHeight ? m_look.boxHeight(int(m_items.size())) : 0;
    if (m_below) {
        const int top = m_look.coverAnchor ? anchor.top() : anchor.top() + anchor.height();
        return {anchor.left(), top, anchor.width(), height};
    }
    const int bottom = m_look.coverAnchor ? anchor.top() + aboveReach : anchor.top();
    return {anchor.left(), bottom - height, anchor.width(), height};
}

void DropdownOverlay::place()
{
    if (!m_anchor || !m_anchor->isVisible()) {
        m_box->hide();
        update();
        return;
    }
    const QRect full = listBoxRect();
    const double value = openness();
    const int shown = qRound(full.height() * value);
    // Opening below, the list hangs from the growing box's bottom and slides down into view;
    // opening above, it hangs from the box's top.
    const QRect visible = m_below ? QRect(full.left(), full.top(), full.width(), shown)
                                  : QRect(full.left(), full.bottom() + 1 - shown, full.width(), shown);
    m_box->setGeometry(visible);
    m_list->setGeometry(0, m_below ? shown - full.height() : 0, full.width(), full.height());
    QPainterPath corners;
    corners.addRoundedRect(QRectF(0, 0, visible.width(), visible.height()), m_look.cornerRadius, m_look.cornerRadius);
    m_box->setMask(QRegion(corners.toFillPolygon().toPolygon()));
    static_cast<QGraphicsOpacityEffect *>(m_box->graphicsEffect())->setOpacity(value);
    m_box->setVisible(shown > 0);
    followPointer();
    update();
}

void DropdownOverlay::followPointer()
{
    int row = -1;
    if (m_box->isVisible()) {
        const QPoint pointer = QCursor::pos();
        QWidget *viewport = m_list->viewport();
        // What lies under the pointer, the list box's rounded, growing outline and other windows
        // taken into account.
        if (QApplication::widgetAt(pointer) == viewport)
            row = m_list->indexAt(viewport->mapFromGlobal(pointer)).row();
    }
    if (row == m_hovered)
        return;
    const int before = std::exchange(m_hovered, row);
    repaintRow(before);
    repaintRow(m_hovered);
}

void DropdownOverlay::repaintRow(int row)
{
    if (QListWidgetItem *item = row >= 0 ? m_list->item(row) : nullptr)
        m_list->viewport()->update(m_list->visualItemRect(item));
}

void DropdownOverlay::checkPlacement()
{
    if (m_checked || !m_anchor)
        return;
    m_checked = true;
    const QRect full = listBoxRect();
    // The outer box's top: a covering list's outer box starts at the list's own top.
    if (!fitsBelow(parentWidget()->height(), full.top(), full.height())) {
        m_below = false;
        place();
    }
}

void DropdownOverlay::run(bool forward)
{
    m_animation->setDirection(forward ? QAbstractAnimation::Forward : QAbstractAnimation::Backward);
    if (m_animation->state() != QAbstractAnimation::Running)
        m_animation->start();
}

void DropdownOverlay::chooseRow(int row)
{
    if (!m_open || row < 0 || row >= m_items.size())
        return;
    const QString chosen = m_items[row];
    if (m_onChoose)
        m_onChoose(chosen);
    close();
}

void DropdownOverlay::close()
{
    if (!m_open)
        return;
    m_open = false;
    if (StartupTrace::enabled())
        StartupTrace::record("dropdownMenu", Json{{"open", false}, {"rows", m_items.size()}});
    if (hasFocus()) {
        clearFocus();
        if (m_focusBefore)
            m_focusBefore->setFocus(Qt::PopupFocusReason);
    }
    run(false);
}

void DropdownOverlay::paintEvent(QPaintEvent *)
{
    if (!m_box->isVisible())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(m_box->geometry());
    const double value = openness();
    // A soft shadow below the box: rings of falling strength, shifted down a little.
    const int blur = qMax(1, qRound(m_look.shadowBlur));
    painter.setPen(Qt::NoPen);
    for (int ring = blur; ring >= 1; --ring) {
        QColor shade(0, 0, 0, qRound(70.0 * value / blur * (1.0 - double(ring) / (blur + 1))));
        painter.setBrush(shade);
        const QRectF spread = box.adjusted(-ring / 2.0, ring / 2.0, ring / 2.0, ring);
        painter.drawRoundedRect(spread, m_look.cornerRadius + ring / 2.0, m_look.cornerRadius + ring / 2.0);
    }
    QColor fill = QColor::fromRgba(fillColour);
    fill.setAlphaF(value);
    painter.setBrush(fill);
    painter.drawRoundedRect(box, m_look.cornerRadius, m_look.cornerRadius);
}

void DropdownOverlay::mousePressEvent(QMouseEvent *event)
{
    // The transparent tap area behind the list.
    event->accept();
    if (!m_box->geometry().contains(event->position().toPoint()))
        close();
}

bool DropdownOverlay::event(QEvent *event)
{
    // The open list keeps Escape for itself, ahead of any shortcut and of the window's hot keys
    // (whose Escape would close the window behind it): one press closes the list only.
    if (event->type() == QEvent::ShortcutOverride && m_open
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

void DropdownOverlay::keyPressEvent(QKeyEvent *event)
{
    // Escape closes the list as a tap beside it does, choosing nothing.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    event->accept();
}

bool DropdownOverlay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        place();
        // A dialog around the anchor re-centres itself on the same resize, maybe after this.
        QTimer::singleShot(0, this, [this] { place(); });
    } else if (watched == m_anchor && (event->type() == QEvent::Move || event->type() == QEvent::Resize
                                       || event->type() == QEvent::Show || event->type() == QEvent::Hide)) {
        place();
    } else if (watched == m_list->viewport()
               && (event->type() == QEvent::MouseMove || event->type() == QEvent::Enter
                   || event->type() == QEvent::Leave)) {
        followPointer();
    }
    return QWidget::eventFilter(watched, event);
}

#include "moc_dropdown_overlay.cpp"
