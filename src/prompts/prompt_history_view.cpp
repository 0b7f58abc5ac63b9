/*
 * Shows the state of the history logic as widgets and hands the user's taps back to that logic as
 * events. The widgets are all built once in the constructor, on the two pages of a stack; after
 * that render() only fills, shows or hides them. Each stateChanged signal runs render(), which
 * then fits the bottom line and queues a layout record. The callbacks of the pager, pills and
 * checkbox only add events to the bloc, so what they change comes back through the next state.
 */
#include "prompts/prompt_history_view.h"

#include "core/i18n.h"
#include "model/prompt_manager.h"
#include "platform/startup_trace.h"
#include "prompts/focus_node.h"
#include "prompts/pager_ellipsis.h"
#include "prompts/prompt_history_bloc.h"
#include "prompts/prompt_look.h"
#include "prompts/prompt_pill.h"
#include "prompts/table_pager_indicator.h"
#include "ui/controls/image_checkbox.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

using PromptLook::px;

namespace {

// The label is made without a parent, so the caller has to put it into a layout, which then gives
// it one. The colour goes into a style sheet as it stands and must be written in that syntax.
QLabel *textLabel(double size, const QString &colour)
{
    auto *label = new QLabel;
    label->setFont(PromptLook::font(size));
    label->setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(colour));
    return label;
}

} // namespace

// The bloc is kept by reference and must outlive the view. The context is taken by value, because
// the constructor changes its copy before building the rows. Its texts may be null: pictures and
// captions are then left out, and the widgets still exist.
PromptHistoryView::PromptHistoryView(PromptHistoryBloc &bloc, PromptHistoryItem::Context rows, QWidget *parent)
    : QWidget(parent)
    , m_bloc(bloc)
    , m_texts(rows.texts)
    , m_stack(new QStackedLayout(this))
{
    setObjectName(QStringLiteral("historyView"));
    const I18N *texts = m_texts.get();

    m_empty = new QWidget;
    m_empty->setObjectName(QStringLiteral("historyNoHits"));
    auto *empty = new QVBoxLayout(m_empty);
    empty->addStretch(1);
    empty->addWidget(PromptLook::pictureLabel(texts, LangImgKey::prompt_history_3, {40, 40}), 0, Qt::AlignHCenter);
    QLabel *emptyLabel = textLabel(16, QStringLiteral("rgba(255, 255, 255, 128)"));
    emptyLabel->setText(QString::fromUtf8(emptyText));
    empty->addWidget(emptyLabel, 0, Qt::AlignHCenter);
    empty->addStretch(1);
    m_stack->addWidget(m_empty);

    m_content = new QWidget;
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(px(15));
    // Every row gets this view's own bloc, whatever the caller's context held, so this has to come
    // before the loop.
    rows.bloc = &m_bloc;
    // One row is made for each place on a page and reused for every page. They start hidden until
    // render() finds entries for them.
    for (int i = 0; i < PromptManager::pageSize; ++i) {
        auto *row = new PromptHistoryItem(rows, i);
        row->hide();
        m_rows.append(row);
        column->addWidget(row);
    }
    // Takes up the free height, so the pager and the batch bar stay at the bottom when a page has
    // few rows.
    column->addStretch(1);

    auto *bottom = new QHBoxLayout;
    m_bottom = bottom;
    bottom->setSpacing(px(8));
    m_pager = new TablePagerIndicator([this](int, int page) { m_bloc.add(PageChangeEvent{page}); });
    bottom->addWidget(m_pager);
    bottom->addStretch(1);

    // This pill and the exit pill add the same event, which names no target mode; isEdit in the
    // next state decides which of the two is on the screen.
    m_batch = new PromptPill(QString(), {104, 28}, PromptPill::Look::accentFramed, [this] { m_bloc.add(EditStateEvent{}); });
    m_batch->setObjectName(QStringLiteral("historyBatch"));
    if (texts) {
        m_batch->setText(texts->text(LangKey::batch_management));
        m_batch->setPicture(PromptLook::picture(*texts, LangImgKey::batch, {14, 14}));
    }
    bottom->addWidget(m_batch);

    m_batchBar = new QWidget;
    auto *bar = new QHBoxLayout(m_batchBar);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(px(6));
    m_count = textLabel(14, QStringLiteral("white"));
    m_count->setObjectName(QStringLiteral("historySelectedCount"));
    bar->addWidget(m_count);
    m_selectAll = new ImageCheckbox(PromptLook::pictureLabel(texts, LangImgKey::ic_hotkey_checked, {22, 22}),
                                    PromptLook::pictureLabel(texts, LangImgKey::ic_hotkey_unchecked, {22, 22}), false,
                                    [this](bool value) { m_bloc.add(SelectAllEvent{value}); });
    m_selectAll->setObjectName(QStringLiteral("historySelectAll"));
    m_selectAll->setCursor(Qt::PointingHandCursor);
    bar->addWidget(m_selectAll);
    m_selectAllText = textLabel(14, QStringLiteral("white"));
    if (texts)
        m_selectAllText->setText(texts->text(LangKey::select_all));
    bar->addWidget(m_selectAllText);
    // The selection is read from the state at the moment of the tap, not when the bar is built.
    m_delete = new PromptPill(QString(), {61, 28}, PromptPill::Look::grey,
                                       [this] { m_bloc.add(BatchDeleteEvent{m_bloc.state().selectItems}); });
    m_delete->setObjectName(QStringLiteral("historyBatchDelete"));
    m_exit = new PromptPill(QString(), {104, 28}, PromptPill::Look::framed, [this] { m_bloc.add(EditStateEvent{}); });
    m_exit->setObjectName(QStringLiteral("historyBatchExit"));
    if (texts) {
        m_delete->setText(texts->text(LangKey::delete_));
        m_exit->setText(texts->text(LangKey::exit_management));
    }
    bar->addWidget(m_delete);
    bar->addWidget(m_exit);
    bottom->addWidget(m_batchBar);
    column->addLayout(bottom);
    m_stack->addWidget(m_content);

    connect(&m_bloc, &BlocBase::stateChanged, this, &PromptHistoryView::render);
    // The page input opens and closes with the focus, which changes no state.
    for (const auto &focus : {m_bloc.state().tabEditFocusNode_before, m_bloc.state().tabEditFocusNode_after}) {
        // The nodes are taken from the state once, here. Later states have to carry the same two
        // nodes, or the line would no longer be fitted when the page input opens.
        connect(focus.get(), &FocusNode::focusChanged, this, &PromptHistoryView::fitBottomLine);
        connect(focus.get(), &FocusNode::focusChanged, this, &PromptHistoryView::scheduleRecord);
    }
    // The state the bloc already has sends no signal, so the first filling is done by hand.
    render();
}

PromptHistoryView::~PromptHistoryView() = default;

// Asks isHidden() and not isVisible(), so the rows that render() showed are counted even while the
// view itself or its window is not on the screen.
QList<PromptHistoryItem *> PromptHistoryView::shownRows() const
{
    QList<PromptHistoryItem *> shown;
    for (PromptHistoryItem *row : m_rows) {
        if (!row->isHidden())
            shown.append(row);
    }
    return shown;
}

void PromptHistoryView::render()
{
    const PromptHistoryState &state = m_bloc.state();
    const int count = m_bloc.shownCount();
    m_stack->setCurrentWidget(count > 0 ? m_content : m_empty);
    // The content page is covered by the notice now; its rows, pager and bar keep their last
    // values until a state with entries comes.
    if (count == 0)
        return;
    for (int i = 0; i < m_rows.size(); ++i) {
        const bool shown = i < state.currentHistoryList.size();
        // Rows past the end of a short page are hidden: with 3 entries, rows 0 to 2 are shown and
        // the rest are not.
        m_rows[i]->setVisible(shown);
        if (shown) {
            // The newest entry of the list shown carries the highest number, the oldest 1.
            const int number = count - PromptManager::pageSize * state.historyPageIndex - i;
            // The count covers all pages, while the list holds only the current one. Were pageSize
            // 10, then with 23 entries, page index 1 and i = 2 the number would be 23 - 10 - 2 =
            // 11.
            m_rows[i]->render(state, state.currentHistoryList.at(i), number, i == state.hoverIndex);
        }
    }
    m_pager->render(count, state);
    m_batch->setVisible(!state.isEdit);
    m_batchBar->setVisible(state.isEdit);
    m_count->setText(QStringLiteral("已选中 %1 项").arg(state.selectItems.size()));
    m_selectAll->setValue(state.selectAll);
    m_delete->setLook(state.selectItems.isEmpty() ? PromptPill::Look::grey : PromptPill::Look::accent);
    // Comes after the texts and the visible parts are set, since the fitting measures them.
    fitBottomLine();
    scheduleRecord();
}

// A record asked for while the view was hidden is dropped by recordLayout(), so showing the view
// asks for a new one.
void PromptHistoryView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    fitBottomLine();
    scheduleRecord();
}

void PromptHistoryView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitBottomLine();
}

void PromptHistoryView::fitBottomLine()
{
    // The pager and the batch bar share one line. Their parts are sized in design units, but the
    // count of entries keeps its pixel size and the texts their language's length, so on a small
    // window (in English above all) the line can come up short. What gives way, in this order,
    // instead of the bar's last button being cut off: the bar's pills narrow to their texts, then
    // the pager leaves out its count.
    QWidget *right = m_bloc.state().isEdit ? m_batchBar : m_batch;
    // Compares the least width both parts want with the view's width; the stretch between them
    // counts as nothing. In batch mode, a pager of 320, a spacing of 8 and a bar of 200 need 528
    // and do not fit into 500.
    auto fits = [&] {
        return m_pager->sizeHint().width() + m_bottom->spacing() + right->sizeHint().width() <= width();
    };
    // Each run starts again from the full form, so a line that was shortened gets its count and
    // wide pills back once there is room. All three pills are reset, including those of the mode
    // not shown.
    m_pager->setCountShown(true);
    for (PromptPill *pill : {m_batch, m_delete, m_exit})
        pill->setNarrowed(false);
    if (fits())
        return;
    for (PromptPill *pill : {m_batch, m_delete, m_exit})
        pill->setNarrowed(true);
    // Measured again with the narrow pills: if the bar fell from 200 to 165, 320 + 8 + 165 = 493
    // fits into 500 and the count stays.
    if (!fits())
        m_pager->setCountShown(false);
}

// Many calls in one turn of the event loop end in a single record. The zero timer lets pending
// layout work go first, and with this view as its context it does not fire after the view is gone.
void PromptHistoryView::scheduleRecord()
{
    if (!StartupTrace::enabled() || m_recordPending)
        return;
    m_recordPending = true;
    QTimer::singleShot(0, this, &PromptHistoryView::recordLayout);
}

// For the process tests: the page shown and where the pager's controls are, and the tab's search
// field beside them (a control that takes the focus).
void PromptHistoryView::recordLayout()
{
    // Cleared before the visibility check; otherwise one skipped record would block all later
    // ones.
    m_recordPending = false;
    if (!isVisible())
        return;
    const PromptHistoryState &state = m_bloc.state();
    const PagerEllipsis *before = m_pager->ellipsisBefore();
    const PagerEllipsis *after = m_pager->ellipsisAfter();
    // The search field is looked up from the window by its object name, so that name has to stay
    // the same as the one used here.
    StartupTrace::record("promptHistory",
                         Json{{"nativeWindow", qulonglong(window()->winId())},
                              {"count", m_bloc.shownCount()},
                              {"page", state.historyPageIndex},
                              {"inputOpen", before->isOpen() || after->isOpen()},
                              {"controls", Json{{"ellipsisBefore", StartupTrace::centreOf(before)},
                                                {"ellipsisAfter", StartupTrace::centreOf(after)},
                                                {"search", StartupTrace::centreOf(window()->findChild<QWidget *>(
                                                               QStringLiteral("historySearch")))}}}});
}

#include "moc_prompt_history_view.cpp"
