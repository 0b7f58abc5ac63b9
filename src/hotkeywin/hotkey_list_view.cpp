/*
 * Keeps the list's rows and the edited row's recorder in step with the bloc's state. A state
 * change runs render(), which settles the recorder first and then redraws the live rows in place.
 * Input goes the other way: taps, switches, hovering and recorded keys become events for the bloc,
 * which answers with a new state.
 */
#include "hotkeywin/hotkey_list_view.h"

#include "core/log_x.h"
#include "hotkey/hot_key_recorder.h"
#include "hotkey/hot_key_tools.h"
#include "hotkeywin/hotkey_look.h"
#include "hotkeywin/hotkey_row_view.h"
#include "hotkeywin/hotkey_setting_bloc.h"

#include <QScrollArea>
#include <QScrollBar>

#include <stdexcept>

HotkeyListView::HotkeyListView(HotkeySettingBloc &bloc, std::shared_ptr<I18N> texts,
                               std::function<void(const QString &)> toast, QWidget *parent)
    : HeaderAndFooterStaggeredListView(std::move(texts), bloc.state().listController, parent)
    , m_bloc(bloc)
    , m_toast(std::move(toast))
{
    setObjectName(QStringLiteral("hotkeyList"));
    // A thin bar over the rows' own grey, for the few pixels the rows may not fit in.
    scrollArea()->verticalScrollBar()->setStyleSheet(
        QStringLiteral("QScrollBar:vertical { width: %1px; background: transparent; margin: 0; }"
                       "QScrollBar::handle:vertical { background: rgba(255, 255, 255, 90); border-radius: 2px; min-height: 24px; }"
                       "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
                       "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }")
            .arg(HotkeyLook::px(6)));
    // With `this` as the context object, Qt drops the connection when the view is destroyed.
    QObject::connect(&m_bloc, &BlocBase::stateChanged, this, [this] { render(); });
}

HotkeyListView::~HotkeyListView() = default;

// The page number is ignored: the whole set is one page.
QCoro::Task<QList<HotkeyItemEntity>> HotkeyListView::getItemData(int)
{
    co_return m_bloc.state().hotkeyData.list;
}

QWidget *HotkeyListView::headerView(int)
{
    auto *header = new QWidget;
    header->setFixedHeight(0);
    return header;
}

QWidget *HotkeyListView::childItemBuilder(int index)
{
    // The callbacks hold the bloc itself, not this view, so the bloc has to outlive the rows.
    HotkeySettingBloc *bloc = &m_bloc;
    HotkeyRowView::Actions actions;
    actions.tap = [bloc, index] { bloc->add(ClickHotkeyItemEvent{index}); };
    actions.toggle = [bloc, index] { bloc->add(SwitchHotkeyEvent{index}); };
    actions.hover = [bloc, index](bool inside) {
        // Leaving a row for the next one: its enter comes after, and wins.
        if (inside || bloc->state().hoverIndex == index)
            bloc->add(HoverHotkeyItemEvent{inside ? index : -1});
    };
    auto *row = new HotkeyRowView(index, *texts(), std::move(actions));
    m_rows << row;
    // A row built while it is being edited needs its recorder before its first render, so the
    // recorder is settled here too.
    followEditing();
    row->render(m_bloc.state(), m_recorder);
    return row;
}

void HotkeyListView::rebuild()
{
    // The same rows again: they follow the state in place, so the edited row keeps its recorder
    // and the keyboard focus, and nothing fades in anew.
    const auto live = std::count_if(m_rows.cbegin(), m_rows.cend(), [](const QPointer<HotkeyRowView> &row) { return !row.isNull(); });
    // Rows are reused when the load is complete and the live rows match the items in number: 6
    // items with 6 live rows are redrawn, 6 items with 5 live rows are built again.
    if (controller()->state == SuperListState::COMPLETED && live > 0 && live == controller()->itemList.size()) {
        render();
        return;
    }
    // childItemBuilder() appends, so rows of the last build would otherwise stay in the list
    // beside the new ones.
    m_rows.clear();
    HeaderAndFooterStaggeredListView::rebuild();
}

QList<HotkeyRowView *> HotkeyListView::rows() const
{
    QList<HotkeyRowView *> shown;
    for (const QPointer<HotkeyRowView> &row : m_rows) {
        if (row)
            shown << row;
    }
    return shown;
}

// Ties the recorder to the pair of selected index and record id. While both stay the same, the
// recorder is kept with whatever was typed so far; another row, or another record at the same
// index, gets a new one. An index outside the set, such as -1, leaves no recorder.
void HotkeyListView::followEditing()
{
    const HotkeySettingState &state = m_bloc.state();
    const int index = state.selectedIndex;
    const bool valid = index >= 0 && index < state.hotkeyData.list.size();
    const QString id = valid ? state.hotkeyData.list[index].id : QString();
    if (valid && index == m_recorderIndex && id == m_recorderId && m_recorder)
        return;
    m_recorder.reset();
    m_recorderIndex = valid ? index : -1;
    m_recorderId = id;
    if (!valid)
        return;
    const HotkeyItemEntity record = state.hotkeyData.list[index];
    // Stands when the conversion below throws: same id and scope, but no key and no modifiers.
    HotKey initial(std::nullopt, std::nullopt, record.id, record.inApp ? HotKeyScope::inapp : HotKeyScope::system);
    try {
        initial = HotKeyTools::convertHotkeyConfig(record);
    } catch (const std::invalid_argument &error) {
        // A record naming a key this program does not know shows as having none.
        LogX::w(QStringLiteral("快捷键无法识别：") + record.name + QStringLiteral(" | ") + QString::fromUtf8(error.what()));
    }
    HotKeyRecorder::Callbacks callbacks;
    HotkeySettingBloc *bloc = &m_bloc;
    // The event carries the record as it was when the recording began; the bloc finds the current
    // row by its id.
    callbacks.onHotKeyRecorded = [bloc, record, index](const std::optional<HotKey> &hotKey) {
        bloc->add(SetHotkeyEvent{hotKey, record, index});
    };
    callbacks.toast = m_toast;
    m_recorder = std::make_shared<HotKeyRecorder>(initial, std::move(callbacks));
}

void HotkeyListView::render()
{
    followEditing();
    const HotkeySettingState &state = m_bloc.state();
    for (const QPointer<HotkeyRowView> &row : std::as_const(m_rows)) {
        if (row)
            row->render(state, m_recorder);
    }
}
