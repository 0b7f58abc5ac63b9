/*
 * Shows the log store as a scrolling list under a button bar, or a notice in its place while there
 * are no entries. The model's signals switch between the two pages, and a change of the scroll
 * range pulls the view to its end while m_followNewest is set. The screen holds the text size and
 * hands it to the delegate, after which the list has to be laid out again. An event filter on the
 * list's viewport times a long press, which ends in a copy and a short notice.
 */
#include "ui/console_screen.h"

#include "core/console_storage.h"
#include "core/timer_service.h"
#include "platform/screen_adapter2.h"
#include "ui/console_log_model.h"
#include "ui/dialogs/dialog_overlay.h"
#include "ui/text_styles.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedLayout>
#include <QStyleHints>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <climits>
#include <functional>
#include <optional>

namespace {

const QColor pageColour(0xFFFFFFFF);
const QColor barColour(0xFF424242);
const QColor separatorColour(0xFFFF9800);
constexpr double entryPadding = 12;
constexpr double separatorGap = 12;

// A value outside the enum yields a transparent pen, so such an entry takes up its space but its
// text does not show. Without a default label the compiler can warn when a level is added to the
// enum and not here.
QColor levelColour(int level)
{
    switch (LogItemType(level)) {
    case LogItemType::verbose:
        return QColor(0xFF000000);
    case LogItemType::debug:
        return QColor(0xFF4CAF50);
    case LogItemType::info:
        return QColor(0xFF2196F3);
    case LogItemType::warn:
        return QColor(0xFFFFC107);
    case LogItemType::error:
        return QColor(0xFFF44336);
    }
    return Qt::transparent;
}

// Measuring and painting share these flags; if they differed, lines would break in other places
// than measured and the text would be cut off or leave a gap. Wrapping anywhere keeps a long
// unbroken string, such as a path, inside the width.
constexpr int textFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap | Qt::TextWrapAnywhere;

// One entry: its text in the level's colour, and below every entry but the newest the orange line
// that parts it from the next.
class EntryDelegate : public QStyledItemDelegate {
public:
    EntryDelegate(QListView *view, double textSize)
        : QStyledItemDelegate(view)
        , m_view(view)
    {
        setTextSize(textSize);
    }

    // The list measures every entry when it lays out: the font and its metrics are made once per size.
    void setTextSize(double textSize)
    {
        m_font = Font_Regular_400(Qt::white, textSize).font;
        // QFontMetrics has no default constructor, hence the optional. The constructor fills it
        // through this method, so measuring can dereference it unchecked.
        m_metrics.emplace(m_font);
    }

    // The height depends on the viewport's width, so a resize needs a new layout; the list's
    // Adjust mode brings that about. With sd leaving numbers as they are, a text 40 high gives a
    // row of 40 + 12 + 1 + 12 = 65, or 40 for the newest entry.
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        const QRect text = textRect(index, textWidth());
        return QSize(m_view->viewport()->width(), text.height() + separatorHeight(index));
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        painter->save();
        // The same inset as in textWidth, so the text wraps here exactly as it was measured.
        const int inset = qRound(sd(entryPadding));
        const QRect text(option.rect.left() + inset, option.rect.top(), option.rect.width() - 2 * inset,
                         option.rect.height() - separatorHeight(index));
        painter->setFont(m_font);
        painter->setPen(levelColour(index.data(ConsoleLogModel::LevelRole).toInt()));
        painter->drawText(text, textFlags, index.data().toString());
        if (separatorHeight(index) > 0) {
            // QRect::bottom() is the last pixel row inside the rectangle, so 1 is added to get
            // below it. For a text 40 high at the top of its row, the line starts at 39 + 1 + 12 =
            // 52 and leaves 12 beneath it.
            const int y = text.bottom() + 1 + qRound(sd(separatorGap));
            painter->fillRect(QRect(option.rect.left(), y, option.rect.width(), qMax(1, qRound(sd(1)))), separatorColour);
        }
        painter->restore();
    }

private:
    // At least 1, so that a viewport narrower than the two insets still gives a valid width to
    // wrap in.
    int textWidth() const { return qMax(1, m_view->viewport()->width() - 2 * qRound(sd(entryPadding))); }

    QRect textRect(const QModelIndex &index, int width) const
    {
        return m_metrics->boundingRect(QRect(0, 0, width, INT_MAX), textFlags, index.data().toString());
    }

    int separatorHeight(const QModelIndex &index) const
    {
        // Whether a row has a separator depends on its position: an appended entry makes the
        // former last row taller, so a height measured before an insert may no longer hold.
        const bool newest = index.row() == index.model()->rowCount() - 1;
        return newest ? 0 : 2 * qRound(sd(separatorGap)) + qMax(1, qRound(sd(1)));
    }

    QListView *m_view;
    QFont m_font;
    std::optional<QFontMetrics> m_metrics;
};

// A list that keeps a short log against its bottom edge, as a list laid out from the bottom up.
class BottomUpListView : public QListView {
public:
    using QListView::QListView;

protected:
    // Pads the top with the height the rows leave free: rows of 100 in a list of 300 give a top
    // margin of 200. A model must be set, as it is read without a check.
    void updateGeometries() override
    {
        QListView::updateGeometries();
        int content = 0;
        // Measured on the list itself and not on its viewport, which the margin shrinks. By the
        // viewport, the example's next pass would see 100 available, drop the margin to 0, and the
        // one after would restore it.
        const int available = contentsRect().height();
        // Stops once the rows fill the list, so a long log is not measured from end to end here.
        for (int row = 0; row < model()->rowCount() && content < available; ++row)
            content += sizeHintForRow(row);
        // Setting the margins resizes the viewport and can lead back into this method; the
        // comparison ends that loop once the margin is right.
        const int top = qMax(0, available - content);
        if (top != viewportMargins().top())
            setViewportMargins(0, top, 0, 0);
    }
};

// A bar button drawn in white by `draw` inside its square.
class IconButton : public QAbstractButton {
public:
    using Draw = std::function<void(QPainter &, const QRectF &)>;

    IconButton(const QString &name, Draw draw, QWidget *parent)
        : QAbstractButton(parent)
        , m_draw(std::move(draw))
    {
        setObjectName(name);
        setCursor(Qt::PointingHandCursor);
        const int side = qRound(sd(36));
        setFixedSize(side, side);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Filled before the icon is drawn, so the pressed tint lies under the strokes.
        if (isDown())
            painter.fillRect(rect(), QColor(255, 255, 255, 40));
        QPen pen(Qt::white, qMax(1.5, sd(2)), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter.setPen(pen);
        // A button 36 wide gets an inset of about 10, which leaves the icon a square of about 16.
        const double inset = width() * 0.28;
        m_draw(painter, QRectF(rect()).adjusted(inset, inset, -inset, -inset));
    }

private:
    Draw m_draw;
};

void drawClose(QPainter &painter, const QRectF &box)
{
    painter.drawLine(box.topLeft(), box.bottomRight());
    painter.drawLine(box.topRight(), box.bottomLeft());
}

// A letter with a plus or a minus beside it.
IconButton::Draw drawTextSize(bool larger)
{
    // The flag is captured by value because the function has long returned when the button paints.
    return [larger](QPainter &painter, const QRectF &box) {
        QFont font = Font_Medium_500(Qt::white, larger ? 18 : 14).font;
        painter.setFont(font);
        // In shares of the box's width, the letter spans -0.2 to 0.6 and the sign 0.72 to 1.08, so
        // the two stay apart while both reach slightly outside the box.
        const QRectF letter(box.left() - box.width() * 0.2, box.top(), box.width() * 0.8, box.height());
        painter.drawText(letter, Qt::AlignCenter, QStringLiteral("A"));
        const double cx = box.right() - box.width() * 0.1;
        const double cy = box.top() + box.height() * 0.25;
        const double arm = box.width() * 0.18;
        painter.drawLine(QPointF(cx - arm, cy), QPointF(cx + arm, cy));
        if (larger)
            painter.drawLine(QPointF(cx, cy - arm), QPointF(cx, cy + arm));
    };
}

// Two chevrons pointing down (or up).
IconButton::Draw drawDoubleArrow(bool down)
{
    return [down](QPainter &painter, const QRectF &box) {
        // Each chevron is 0.3 of the height deep, so they cover 0.15 to 0.45 and 0.55 to 0.85.
        // Pointing up merely swaps the heights of the ends and the tip.
        for (double y : {0.15, 0.55}) {
            const double top = box.top() + box.height() * y;
            const double depth = box.height() * 0.3;
            const double from = down ? top : top + depth;
            const double to = down ? top + depth : top;
            QPainterPath chevron;
            chevron.moveTo(box.left(), from);
            chevron.lineTo(box.center().x(), to);
            chevron.lineTo(box.right(), from);
            painter.drawPath(chevron);
        }
    };
}

} // namespace

ConsoleScreen::ConsoleScreen(ConsoleStorage &storage, QWidget *parent)
    : QWidget(parent)
    , m_storage(storage)
    , m_model(new ConsoleLogModel(storage, this))
    , m_list(new BottomUpListView(this))
    , m_empty(new QLabel(QStringLiteral("There is no log yet!"), this))
    , m_body(new QStackedLayout)
    , m_notice(new QLabel(QStringLiteral("Copied"), this))
{
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, pageColour);
    colours.setColor(QPalette::Base, pageColour);
    colours.setColor(QPalette::WindowText, Qt::black);
    setPalette(colours);

    m_list->setModel(m_model);
    // Kept under its base type, since the header does not know EntryDelegate; applyTextSize casts
    // it back, so no other kind of delegate may be stored here.
    m_delegate = new EntryDelegate(m_list, m_textSize);
    m_list->setItemDelegate(m_delegate);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setResizeMode(QListView::Adjust);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setFocusPolicy(Qt::NoFocus);
    // Mouse events over the entries arrive at the viewport, not at the list.
    m_list->viewport()->installEventFilter(this);
    // The view opens on the newest entries and stays there as entries come, unless the user
    // scrolled away from them.
    QScrollBar *bar = m_list->verticalScrollBar();
    // Waits for the range and not for the inserted rows, because the scroll bar's maximum still
    // belongs to the old layout when the model announces them.
    connect(bar, &QScrollBar::rangeChanged, this, [this, bar](int, int maximum) {
        if (m_followNewest)
            bar->setValue(maximum);
    });
    // Actions on the bar send this signal and a plain setValue does not, so the jump above and the
    // glides leave the flag alone. The slider's position is read because the bar's value is not
    // yet updated at this moment.
    connect(bar, &QScrollBar::actionTriggered, this, [this, bar] {
        m_followNewest = bar->sliderPosition() >= bar->maximum();
    });

    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setWordWrap(true);
    m_body->addWidget(m_empty);
    m_body->addWidget(m_list);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(makeBar());
    layout->addLayout(m_body, 1);

    m_notice->setObjectName(QStringLiteral("notice"));
    m_notice->setFont(Font_Regular_400(Qt::white, 14).font);
    m_notice->setStyleSheet(QStringLiteral("background-color: #323232; color: white; padding: %1px %2px;")
                                .arg(qRound(sd(12)))
                                .arg(qRound(sd(16))));
    // The notice is in no layout: it floats over the body, and placeNotice gives it its geometry.
    m_notice->hide();

    connect(m_model, &QAbstractItemModel::rowsInserted, this, &ConsoleScreen::showBody);
    connect(m_model, &QAbstractItemModel::modelReset, this, &ConsoleScreen::showBody);
    // Called once by hand: the store may already hold entries, for which no model signal will
    // come.
    applyTextSize();
    showBody();
}

// Defined here because the unique_ptr members need the complete TimerHandle type, which the header
// only declares.
ConsoleScreen::~ConsoleScreen() = default;

QWidget *ConsoleScreen::makeBar()
{
    auto *bar = new QWidget(this);
    bar->setAutoFillBackground(true);
    QPalette colours = bar->palette();
    colours.setColor(QPalette::Window, barColour);
    colours.setColor(QPalette::WindowText, Qt::white);
    bar->setPalette(colours);
    auto *row = new QHBoxLayout(bar);
    const int margin = qRound(sd(8));
    row->setContentsMargins(margin, margin, margin, margin);
    row->setSpacing(qRound(sd(4)));

    auto *close = new IconButton(QStringLiteral("close"), drawClose, bar);
    // The screen does not close itself; whoever shows it connects this signal, as showConsoleLog
    // does.
    connect(close, &QAbstractButton::clicked, this, &ConsoleScreen::closeRequested);
    row->addWidget(close);
    auto *title = new QLabel(QStringLiteral("Log console"), bar);
    title->setFont(Font_Medium_500(Qt::white, 16).font);
    row->addWidget(title, 1);

    auto *smaller = new IconButton(QStringLiteral("textDecrease"), drawTextSize(false), bar);
    connect(smaller, &QAbstractButton::clicked, this, &ConsoleScreen::decreaseTextSize);
    auto *larger = new IconButton(QStringLiteral("textIncrease"), drawTextSize(true), bar);
    connect(larger, &QAbstractButton::clicked, this, &ConsoleScreen::increaseTextSize);
    auto *newest = new IconButton(QStringLiteral("scrollNewest"), drawDoubleArrow(true), bar);
    connect(newest, &QAbstractButton::clicked, this, &ConsoleScreen::scrollToNewest);
    auto *oldest = new IconButton(QStringLiteral("scrollOldest"), drawDoubleArrow(false), bar);
    connect(oldest, &QAbstractButton::clicked, this, &ConsoleScreen::scrollToOldest);
    for (QWidget *button : {smaller, larger, newest, oldest})
        row->addWidget(button);

    auto *clear = new QPushButton(QStringLiteral("Clear"), bar);
    clear->setObjectName(QStringLiteral("clear"));
    clear->setCursor(Qt::PointingHandCursor);
    clear->setFlat(true);
    clear->setFont(Font_Medium_500(Qt::white, 16).font);
    clear->setStyleSheet(QStringLiteral("QPushButton { color: #F44336; border: none; padding: 0 %1px; }")
                             .arg(qRound(sd(8))));
    // Only the store is told. Its change signal resets the model, and that reset brings up the
    // empty notice through showBody.
    connect(clear, &QPushButton::clicked, this, [this] { m_storage.clear(); });
    row->addWidget(clear);
    return bar;
}

void ConsoleScreen::decreaseTextSize()
{
    // From 14 the steps land exactly on the limits, five down to 4 and eight up to 30. A step that
    // does not divide these distances would overshoot a limit, as the check comes before the
    // change.
    if (m_textSize > minTextSize) {
        m_textSize -= textSizeStep;
        applyTextSize();
    }
}

void ConsoleScreen::increaseTextSize()
{
    if (m_textSize < maxTextSize) {
        m_textSize += textSizeStep;
        applyTextSize();
    }
}

void ConsoleScreen::applyTextSize()
{
    m_empty->setFont(Font_Medium_500(Qt::white, m_textSize).font);
    static_cast<EntryDelegate *>(m_delegate)->setTextSize(m_textSize);
    // The new font changes the row heights without a model signal, so the list has to be told to
    // measure again.
    m_list->doItemsLayout();
}

void ConsoleScreen::showBody()
{
    // The cast gives both branches a common pointer type, which a label and a list view lack.
    m_body->setCurrentWidget(m_model->rowCount() == 0 ? static_cast<QWidget *>(m_empty) : m_list);
    // An emptied log forgets that the user had scrolled away, so the entries that come next are
    // followed again.
    if (m_model->rowCount() == 0)
        m_followNewest = true;
}

void ConsoleScreen::scrollToNewest()
{
    if (m_model->rowCount() == 0)
        return;
    // Set by hand, since the glide moves the bar without an action signal.
    m_followNewest = true;
    glideTo(m_list->verticalScrollBar()->maximum());
}

void ConsoleScreen::scrollToOldest()
{
    if (m_model->rowCount() == 0)
        return;
    // Cleared before the glide, or the next entry's range change would pull the view back to the
    // end.
    m_followNewest = false;
    glideTo(m_list->verticalScrollBar()->minimum());
}

void ConsoleScreen::glideTo(int value)
{
    // With no start value set, the glide begins at the bar's current position. The animation
    // deletes itself when it stops.
    auto *glide = new QPropertyAnimation(m_list->verticalScrollBar(), "value", this);
    glide->setDuration(scrollMs);
    glide->setEasingCurve(QEasingCurve::InOutCubic);
    glide->setEndValue(value);
    glide->start(QAbstractAnimation::DeleteWhenStopped);
}

void ConsoleScreen::copyEntry(int row)
{
    // The long press fires 500 ms after the row was picked, and the log may have been cleared in
    // between.
    if (row < 0 || row >= m_model->rowCount())
        return;
    QGuiApplication::clipboard()->setText(m_model->index(row).data(ConsoleLogModel::MessageRole).toString());
    placeNotice();
    m_notice->show();
    m_notice->raise();
    // A timer's handle must outlive its callback: each handle is replaced, never dropped, from there.
    m_noticeTimer = TimerService::instance().start(copiedNoticeMs, false, [this] { m_notice->hide(); });
}

QStringList ConsoleScreen::shownEntries() const
{
    QStringList entries;
    if (showsEmptyNotice())
        return entries;
    // Rows run oldest first, so they are walked backwards to answer newest first.
    for (int row = m_model->rowCount() - 1; row >= 0; --row)
        entries << m_model->index(row).data().toString();
    return entries;
}

bool ConsoleScreen::showsEmptyNotice() const
{
    return m_body->currentWidget() == m_empty;
}

QString ConsoleScreen::notice() const
{
    // isVisible is also false while a parent is hidden, so the answer is empty until the screen
    // itself is shown.
    return m_notice->isVisible() ? m_notice->text() : QString();
}

void ConsoleScreen::placeNotice()
{
    // Gives the notice its natural height; its width is then stretched. In a screen of 400 by 800
    // with a margin of 12, a notice 40 high sits at y 748 and is 376 wide.
    m_notice->adjustSize();
    const int margin = qRound(sd(12));
    m_notice->setGeometry(margin, height() - m_notice->height() - margin, width() - 2 * margin, m_notice->height());
}

void ConsoleScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeNotice();
}

bool ConsoleScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_list->viewport())
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto *press = static_cast<QMouseEvent *>(event);
        m_pressPos = press->position().toPoint();
        // An empty spot gives an invalid index with row -1, and no timer starts. The row stays
        // right while the timer runs, since new entries are appended after it.
        const int row = m_list->indexAt(m_pressPos).row();
        if (row >= 0)
            m_pressTimer = TimerService::instance().start(longPressMs, false, [this, row] { copyEntry(row); });
        break;
    }
    // Moving further than the platform's drag distance makes the press a drag, so its timer is
    // dropped and nothing is copied.
    case QEvent::MouseMove:
        if (m_pressTimer && (static_cast<QMouseEvent *>(event)->position().toPoint() - m_pressPos).manhattanLength()
                                > QGuiApplication::styleHints()->startDragDistance())
            m_pressTimer.reset();
        break;
    case QEvent::MouseButtonRelease:
        m_pressTimer.reset();
        break;
    default:
        break;
    }
    // Events are watched and passed on, so the list still handles them itself.
    return QWidget::eventFilter(watched, event);
}

namespace Console {

ConsoleScreen *showConsoleLog(QWidget *context)
{
    // window() answers the widget itself when it has no parent, so null comes from a null context.
    QWidget *window = context ? context->window() : nullptr;
    if (!window)
        return nullptr;
    auto *screen = new ConsoleScreen(ConsoleStorage::shared());
    DialogOverlay::Options options;
    options.placement = DialogOverlay::Placement::bottomSheet;
    auto *sheet = new DialogOverlay(window, screen, options);
    QObject::connect(screen, &ConsoleScreen::closeRequested, sheet, &DialogOverlay::dismiss);
    return screen;
}

} // namespace Console

#include "moc_console_screen.cpp"
