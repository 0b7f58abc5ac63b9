/*
 * Runs the prompt history: paging, searching, renaming, selecting and deleting entries. Events
 * change the one state object, which is then emitted as a clone, either directly or through a
 * refresh event. The history collaborator owns the entries, and the state holds only copies of the
 * shown page, the search hits and the selection, so these are read again after a change. Entries
 * are identified by their time. Page requests from the pager arrive counted from 1 and are turned
 * into indexes from 0 before pageChange() checks them.
 */
#include "prompts/prompt_history_bloc.h"

#include "core/event_bus.h"
#include "core/global_events.h"
#include "core/log_x.h"
#include "model/prompt_manager.h"
#include "model/prompt_util.h"
#include "prompts/prompt_word_edit_state.h"

#include <algorithm>

namespace {

std::unique_ptr<PromptHistoryState> initialState(const RouteSettings &route)
{
    auto state = std::make_unique<PromptHistoryState>();
    state->routeSettings = route;
    return state;
}

QString times(const QList<HistoryListItem> &items)
{
    QStringList out;
    for (const HistoryListItem &item : items)
        out.append(item.time);
    return out.join(QLatin1Char(','));
}

} // namespace

PromptHistoryBloc::PromptHistoryBloc(const RouteSettings &route, Collaborators collaborators)
    : BaseBloc<PromptHistoryState>(initialState(route))
    , m_c(std::move(collaborators))
{
    on<PromptHistoryInitEvent>([this](const PromptHistoryInitEvent &) { return init(); });
    on<PromptHistoryRefreshEvent>([this](const PromptHistoryRefreshEvent &) { emitClone(); });
    on<PageChangeEvent>([this](const PageChangeEvent &event) { pageChange(event.page); });
    on<HoverChangeEvent>([this](const HoverChangeEvent &event) {
        current().hoverIndex = event.index;
        emitClone();
    });
    on<DeletePromptEvent>([this](const DeletePromptEvent &event) { deletePrompt(event.time); });
    on<ModifyNameEvent>([this](const ModifyNameEvent &event) { modifyName(event.time, event.name); });
    on<EditStateEvent>([this](const EditStateEvent &) {
        // The selection stays: entering batch mode again shows the earlier choice.
        current().isEdit = !current().isEdit;
        refresh();
    });
    on<SelectAllEvent>([this](const SelectAllEvent &event) {
        current().selectAll = event.selectAll;
        selectAll();
    });
    on<SingleSelectEvent>([this](const SingleSelectEvent &event) { singleSelect(event.time, event.select); });
    on<BatchDeleteEvent>([this](const BatchDeleteEvent &event) { batchDelete(event.items); });
    // The global event counts pages from 1 and the bloc from 0: page 3 becomes index 2, and page 0
    // becomes -1, which pageChange() refuses.
    registerEvent<HistoryPageChange>([this](const HistoryPageChange &event) { add(PageChangeEvent{event.page - 1}); });
    registerEvent<SeacrhHistory>([this](const SeacrhHistory &event) { search(event.text); });
    // Both page inputs share the one tabInputCtrl, so the same handler serves either.
    watchInput(*state().tabEditFocusNode_before);
    watchInput(*state().tabEditFocusNode_after);
}

PromptHistoryBloc::~PromptHistoryBloc() = default;

void PromptHistoryBloc::refresh()
{
    add(PromptHistoryRefreshEvent{});
}

void PromptHistoryBloc::watchInput(FocusNode &focus)
{
    // Leaving the pager's page input goes to the page written in it.
    QObject::connect(&focus, &FocusNode::focusChanged, this, [this](bool focused) {
        if (focused)
            return;
        bool ok = false;
        // An empty or non-numeric text sets ok to false and changes no page; "7" asks for index 6.
        const int page = state().tabInputCtrl->text().toInt(&ok);
        if (ok)
            add(PageChangeEvent{page - 1});
    });
}

int PromptHistoryBloc::shownCount() const
{
    if (state().isSearch)
        return int(hits().size());
    return m_c.history ? int(m_c.history->getAll().size()) : 0;
}

QList<HistoryListItem> PromptHistoryBloc::hits() const
{
    // Filtered anew from the whole history on each call, so deletions and new names show up in the
    // result.
    return m_c.history ? PromptUtil::filterHistoryList(m_c.history->getAll(), state().searchKey) : QList<HistoryListItem>{};
}

QCoro::Task<> PromptHistoryBloc::init()
{
    // The bloc may be destroyed while the coroutine waits, so the lifeline is taken before the
    // wait and checked before any member is touched.
    const Lifeline alive = lifeline();
    if (m_c.loadForbiddenWords) {
        co_await m_c.loadForbiddenWords();
        if (!alive)
            co_return;
    }
    if (m_c.history)
        current().currentHistoryList = m_c.history->getPageList(0);
    current().viewStat = ViewStat::INITED;
    emitClone();
}

// The two limits are separate constants; the build stops here if only one of them is changed.
static_assert(PromptHistoryBloc::maxSearchLength == PromptWordEditState::maxWordNum);

void PromptHistoryBloc::search(const QString &text)
{
    PromptHistoryState &s = current();
    s.historyPageIndex = 0;
    s.isSearch = !text.isEmpty();
    // hits() reads searchKey, so the cut key must be stored before the call below.
    s.searchKey = text.left(maxSearchLength);
    s.searchHistoryList = hits();
    s.currentHistoryList = s.searchHistoryList.mid(0, PromptManager::pageSize);
    refresh();
}

void PromptHistoryBloc::pageChange(int page)
{
    PromptHistoryState &s = current();
    // The history may have changed since the search ran, so the hits are renewed before the pages
    // are counted.
    if (s.isSearch)
        s.searchHistoryList = hits();
    const int count = s.isSearch ? int(s.searchHistoryList.size()) : (m_c.history ? int(m_c.history->getAll().size()) : 0);
    // Rounds up: if the page size were 20, 41 entries would give 3 pages, indexes 0 to 2. An empty
    // list gives 0 pages, so no index is accepted.
    const int pages = (count + PromptManager::pageSize - 1) / PromptManager::pageSize;
    // A page out of range leaves the index and the list as they are, and the state is still
    // emitted. Without a search, a page in range also proves that m_c.history is set, as the count
    // would be 0 otherwise.
    if (page >= 0 && page < pages) {
        s.historyPageIndex = page;
        if (s.isSearch)
            s.currentHistoryList = PromptManager::splitList(s.searchHistoryList).at(page);
        else
            s.currentHistoryList = m_c.history->getPageList(page);
        sendEvent(PromptItemRefresh{});
    }
    emitClone();
}

void PromptHistoryBloc::deletePrompt(const QString &time)
{
    if (!m_c.history || !m_c.confirmDelete)
        return;
    // Nothing is deleted until the confirmation calls back. That may be after the bloc is gone,
    // hence the lifeline.
    m_c.confirmDelete([this, alive = lifeline(), time] {
        if (!alive)
            return;
        m_c.history->deleteItem(time);
        showAfterDeletion();
    });
}

// Needs m_c.history, which both callers have checked. The page index is kept, and the list is read
// again for it.
void PromptHistoryBloc::showAfterDeletion()
{
    PromptHistoryState &s = current();
    s.currentHistoryList = m_c.history->getPageList(s.historyPageIndex);
    if (s.isSearch) {
        s.searchHistoryList = hits();
        const QList<QList<HistoryListItem>> pages = PromptManager::splitList(s.searchHistoryList);
        s.currentHistoryList = s.historyPageIndex < pages.size() ? pages.at(s.historyPageIndex) : QList<HistoryListItem>{};
    }
    // When the last entry of page index 3 is deleted, index 2 is asked for. With the whole history
    // empty, index 0 is refused by pageChange(), which still emits the now empty list.
    if (!s.currentHistoryList.isEmpty())
        refresh();
    else
        add(PageChangeEvent{std::max(s.historyPageIndex - 1, 0)});
}

void PromptHistoryBloc::modifyName(const QString &time, QString name)
{
    // A forbidden name is not refused: the entry goes back to having none.
    if (m_c.isForbidden && m_c.isForbidden(name)) {
        name.clear();
        if (m_c.showToast)
            m_c.showToast(QString::fromUtf8(forbiddenNameText));
    }
    // After a forbidden name this stores the empty one.
    if (m_c.history)
        m_c.history->modifyName(time, name);
    refresh();
}

void PromptHistoryBloc::selectAll()
{
    PromptHistoryState &s = current();
    // Also the entries a search hides: "all" is the whole history.
    if (s.selectAll && m_c.history)
        s.selectItems = m_c.history->getAll();
    else
        s.selectItems.clear();
    LogX::d(QStringLiteral("全选历史记录 ") + times(s.selectItems));
    refresh();
}

void PromptHistoryBloc::singleSelect(const QString &time, bool select)
{
    if (!m_c.history)
        return;
    const QList<HistoryListItem> list = m_c.history->getList();
    PromptHistoryState &s = current();
    if (select) {
        const auto it = std::find_if(list.begin(), list.end(), [&](const HistoryListItem &e) { return e.time == time; });
        // A time that is not in the history selects nothing and emits nothing.
        if (it == list.end())
            return;
        // A second copy of an entry would spoil the count compared below.
        if (!s.isSelected(time))
            s.selectItems.append(*it);
    } else {
        s.selectItems.removeIf([&](const HistoryListItem &e) { return e.time == time; });
    }
    // "All" follows from the counts: with 3 entries, selecting the third turns it on and
    // deselecting one turns it off.
    s.selectAll = s.selectItems.size() == list.size();
    LogX::d(QStringLiteral("选中历史记录 ") + times(s.selectItems));
    refresh();
}

void PromptHistoryBloc::batchDelete(const QList<HistoryListItem> &items)
{
    if (items.isEmpty() || !m_c.history || !m_c.confirmBatchDelete)
        return;
    // The items are copied into the callback, so a selection changed during the question does not
    // alter what is deleted.
    m_c.confirmBatchDelete([this, alive = lifeline(), items] {
        if (!alive)
            return;
        m_c.history->batchDelete(items);
        current().selectItems.clear();
        showAfterDeletion();
    });
}
