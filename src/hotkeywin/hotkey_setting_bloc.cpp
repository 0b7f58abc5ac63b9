/*
 * Holds the window's working copy of the hot key set and the rules for changing it. Handlers edit
 * the current state in place and then post a refresh event, which emits a clone for the views to
 * draw. Edits stay in that copy until save() hands it to the store and tells the main window.
 * Whether another program holds a combination is asked in the background, and the marks arrive
 * with a later refresh. Work that waits takes a lifeline() first and tests it afterwards, because
 * the window may be gone by then.
 */
#include "hotkeywin/hotkey_setting_bloc.h"

#include "core/error_guard.h"
#include "core/log_x.h"
#include "core/sp.h"
#include "core/sp_keys.h"
#include "hotkey/hot_key_tools.h"
#include "hotkey/hotkey_configuration.h"
#include "hotkey/hotkey_parser.h"
#include "hotkey/hotkey_setting_manager.h"

#include <algorithm>
#include <stdexcept>

namespace {

std::unique_ptr<HotkeySettingState> initialState(const RouteSettings &route, std::shared_ptr<IWindowHandle> window,
                                                 std::shared_ptr<HotkeyListController> listController)
{
    auto state = std::make_unique<HotkeySettingState>();
    state->routeSettings = route;
    state->windowController = std::move(window);
    state->listController = std::move(listController);
    return state;
}

QString text(const char16_t *literal)
{
    return QString::fromUtf16(literal);
}

// Compares just what makes up the hot key. Name, switch and labels are left out, so tapping the
// switch while a question is under way does not void its answer.
bool sameCombination(const HotkeyItemEntity &a, const HotkeyItemEntity &b)
{
    return a.id == b.id && a.inApp == b.inApp && a.keycode == b.keycode && a.modifiers == b.modifiers;
}

QList<int> allRows(const HotkeyListEntity &set)
{
    QList<int> rows;
    for (int i = 0; i < set.list.size(); ++i)
        rows << i;
    return rows;
}

// Log form of a row list, such as "[0, 4, 2]".
QString indexes(const QList<int> &list)
{
    QStringList texts;
    for (const int index : list)
        texts << QString::number(index);
    return QLatin1Char('[') + texts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

} // namespace

// The base is built first, while `collaborators` is still whole, and only then is it moved into
// m_c. `window` is copied into the state because its id is read afterwards; without a window the
// id is 0.
HotkeySettingBloc::HotkeySettingBloc(const RouteSettings &route, std::shared_ptr<IWindowHandle> window,
                                     Collaborators collaborators)
    : BaseWindowBloc<HotkeySettingState>(initialState(route, window, collaborators.listController))
    , m_c(std::move(collaborators))
    , m_windowId(window ? window->windowId() : 0)
{
    on<HotkeySettingInitEvent>([this](const HotkeySettingInitEvent &) { init(); });
    on<HotkeySettingRefreshEvent>([this](const HotkeySettingRefreshEvent &) { emitClone(); });
    on<SetHotkeyEvent>([this](const SetHotkeyEvent &event) { set(event); });
    on<SaveHotkeyEvent>([this](const SaveHotkeyEvent &) { return save(); });
    on<CancelHotkeyEvent>([this](const CancelHotkeyEvent &) { cancel(); });
    on<RestoreHotkeyEvent>([this](const RestoreHotkeyEvent &) { restore(); });
    on<ClickHotkeyItemEvent>([this](const ClickHotkeyItemEvent &event) { return click(event.index); });
    on<HoverHotkeyItemEvent>([this](const HoverHotkeyItemEvent &event) {
        current().hoverIndex = event.index;
        refresh();
    });
    on<SwitchHotkeyEvent>([this](const SwitchHotkeyEvent &event) { switchRow(event.index); });

    registerEvent<OnMultiWindowEvent>([this](const OnMultiWindowEvent &event) {
        // The message names its target window, and those for other windows are dropped here.
        if (ToolWindowRules::targetWindowId(event.arguments) != m_windowId)
            return;
        if (event.method == QLatin1String("change_lang")) {
            if (m_c.reloadLang)
                m_c.reloadLang(ToolWindowRules::languageOf(event.arguments));
            refresh();
        } else if (event.method == QLatin1String("sub_window_focus")) {
            if (const auto window = state().windowController)
                window->focus();
        }
    });
    // The close hot key closes as Cancel does, once the main window agrees.
    registerEvent<CloseSubWindow>([this](const CloseSubWindow &) {
        const std::shared_ptr<IMainWindowLink> mainWindow = m_c.mainWindow;
        if (!mainWindow)
            return;
        auto alive = lifeline();
        const int windowId = m_windowId;
        ErrorGuard::spawn("close hotkey window", [this, alive, mainWindow, windowId]() -> QCoro::Task<> {
            // Awaited from named locals: GCC 12 destroys the temporaries of an awaited expression twice.
            auto asking = mainWindow->closeSubWindowWindowId(windowId);
            const QString answer = co_await asking;
            LogX::d(QStringLiteral("快捷鍵needCloseId ====》 ") + answer);
            LogX::d(QStringLiteral("本窗體id ====》 ") + QString::number(windowId));
            // `alive` is tested before anything touches this object again. The answer has to be
            // this window's id as text: window 3 closes on "3" and on nothing else.
            if (!alive || answer != QString::number(windowId))
                co_return;
            LogX::d(QStringLiteral("关闭快捷键弹窗"));
            // Going through the event, not straight to closeWindow(), keeps the question about
            // unsaved changes.
            add(CancelHotkeyEvent{});
        });
    });
    // The reload ends by posting UpdateLang; the window redraws with the new tables then.
    registerEvent<UpdateLang>([this](const UpdateLang &) { refresh(); });
}

HotkeySettingBloc::~HotkeySettingBloc() = default;

void HotkeySettingBloc::refresh()
{
    add(HotkeySettingRefreshEvent{});
}

// Returns the rows that clash with `record`, followed by `index` itself, or an empty list when
// none does: a record for row 2 that matches rows 0 and 4 gives [0, 4, 2]. Neither the switch nor
// the in-app scope is compared, so a row that is off still clashes.
QList<int> HotkeySettingBloc::checkRepeat(const HotkeyListEntity &set, const HotkeyItemEntity &record, int index)
{
    QList<int> found;
    for (int i = 0; i < set.list.size(); ++i) {
        // The edited row still holds its old record, which must not count as a clash with the new
        // one.
        if (i == index)
            continue;
        const HotkeyItemEntity &row = set.list[i];
        if (row.keycodeLabel != record.keycodeLabel)
            continue;
        const bool sameModifiers = (row.modifiers.isEmpty() && record.modifiers.isEmpty())
            || (!row.modifiers.isEmpty() && !record.modifiers.isEmpty() && row.modifiers == record.modifiers);
        if (!sameModifiers)
            continue;
        LogX::d(QStringLiteral("repeatIdxes ====> ") + QString::number(i));
        // The labels decide too: a record written on another system holds another system's
        // labels, and its presses are not this combination's.
        if (row.modifiersLabel == record.modifiersLabel)
            found << i;
    }
    if (!found.isEmpty())
        found << index;
    return found;
}

void HotkeySettingBloc::init()
{
    HotkeySettingState &state = current();
    state.dragResize = m_c.dragResize;
    m_c.store->loadFromFile(true);
    // The window works on a clone, and the store keeps the loaded set until a save.
    state.hotkeyData = m_c.store->hotkeyList.clone();
    // A missing, empty or unreadable file: the built-in set, which reaches the file when the user
    // saves it.
    if (state.hotkeyData.list.isEmpty()) {
        LogX::w(QStringLiteral("快捷键文件没有可用的设置，显示默认设置"));
        state.hotkeyData = HotkeyConfiguration::getDefault();
    }
    state.viewStat = ViewStat::INITED;
    // Spawned, not awaited: the rows do not wait for the log.
    if (m_c.sendAliLog)
        ErrorGuard::spawn("usage log", [log = m_c.sendAliLog]() { return log(QStringLiteral("select_hotkey"), {}); });
    // The list fetches its rows from state.hotkeyData, so the set has to be in place before this
    // reload.
    reloadList();
    refresh();
    checkTaken(allRows(state.hotkeyData));
}

QCoro::Task<> HotkeySettingBloc::click(int index)
{
    auto alive = lifeline();
    HotkeySettingState &state = current();
    // A tap on the row being edited ends the editing: with row 2 selected, tapping 2 gives -1 and
    // tapping 4 gives 4.
    state.selectedIndex = index == state.selectedIndex ? -1 : index;
    state.recorded = false;
    if (state.selectedIndex == -1) {
        setEditing(false);
    } else {
        // The combination the user types must not act: the window's hot keys go. Leaving the
        // editing does not bring them back; the window keeps none until it closes.
        // A copy: a lambda coroutine runs on in the function object that made it.
        const auto unregisterHotkeys = m_c.unregisterHotkeys;
        if (unregisterHotkeys) {
            auto unregistering = unregisterHotkeys();
            co_await unregistering;
        }
        // The window may have closed during the wait, and the members are gone with it.
        if (!alive)
            co_return;
        setEditing(true);
    }
    // Conflict marks belong to the last recording and mean nothing for a new editing. The state is
    // fetched again because of the wait above.
    current().conflictIndexes.clear();
    refresh();
}

void HotkeySettingBloc::setEditing(bool editing)
{
    const QString key = QString::fromLatin1(SpKeys::isHotkeyEdit);
    // Without an open SP the flag is not stored, just logged.
    if (SP::isOpen())
        SP::set(key, editing);
    LogX::d(QStringLiteral("设置快捷键编辑状态 ") + (editing ? QStringLiteral("true") : QStringLiteral("false")));
}

// Takes a finished recording, or a cleared one when `hotKey` is empty. The row is found by its
// record's id. Without a conflict it is overwritten; with one it keeps its old combination, and
// only the clashing rows are marked, which blocks saving until another recording, a new tap on a
// row or a restore clears the marks.
void HotkeySettingBloc::set(const SetHotkeyEvent &event)
{
    HotkeySettingState &state = current();
    QList<HotkeyItemEntity> &rows = state.hotkeyData.list;
    const auto row = std::find_if(rows.begin(), rows.end(),
                                  [&event](const HotkeyItemEntity &item) { return item.id == event.item.id; });
    // Taken now: the list's reload shares the rows, and a later begin() copies them away.
    const int rowIndex = row != rows.end() ? int(row - rows.begin()) : -1;
    // The row as it is now: its switch may have been tapped since the recorder started.
    const HotkeyItemEntity &item = row != rows.end() ? *row : event.item;
    // Built apart from the row, so nothing in the set changes before the conflict check has
    // passed.
    HotkeyItemEntity record;
    if (!event.hotKey) {
        record = HotkeyParser::clearHotkeyItemEntity(item);
        state.conflictIndexes.clear();
    } else {
        record = HotkeyParser::convertHotkeyItemEntity(item, *event.hotKey);
        state.conflictIndexes = checkRepeat(state.hotkeyData, record, event.index);
    }
    if (state.conflictIndexes.isEmpty()) {
        // A combination recorded is one the user means to use: the row's switch comes on.
        if (event.hotKey)
            record.enable = true;
        state.recorded = true;
        if (row != rows.end()) {
            *row = record;
            state.changed = true;
        }
    } else {
        LogX::d(QStringLiteral("快捷键重复 ") + indexes(state.conflictIndexes));
    }
    reloadList();
    refresh();
    // A clash left the row as it was, so there is nothing new to ask. A cleared row is passed on
    // as well: markTaken() then removes its old mark.
    if (state.conflictIndexes.isEmpty() && rowIndex >= 0)
        checkTaken({rowIndex});
}

// Any switch counts as a change, even one tapped twice and back where it was, so Cancel will ask
// before closing.
void HotkeySettingBloc::switchRow(int index)
{
    HotkeySettingState &state = current();
    if (index < 0 || index >= state.hotkeyData.list.size())
        return;
    HotkeyItemEntity &row = state.hotkeyData.list[index];
    row.enable = !row.enable;
    state.changed = true;
    if (state.listController)
        state.listController->refresh();
    refresh();
}

// Saves in a fixed order: conflicts refuse first, then rows switched on without a key, and only
// then is the file written. After a failed write the window stays open and `changed` is left as it
// was, so the user can try again and Cancel still asks.
QCoro::Task<> HotkeySettingBloc::save()
{
    auto alive = lifeline();
    try {
        HotkeySettingState &state = current();
        if (!state.conflictIndexes.isEmpty()) {
            m_c.centerToast(text(conflictText));
            co_return;
        }
        m_c.store->hotkeyList = state.hotkeyData;
        // A row without a key may be saved as long as its switch is off.
        const bool keyMissing = std::any_of(state.hotkeyData.list.cbegin(), state.hotkeyData.list.cend(),
                                            [](const HotkeyItemEntity &item) { return item.enable && item.keycode.isEmpty(); });
        if (keyMissing) {
            m_c.centerToast(text(missingKeyText));
            co_return;
        }
        const bool saved = m_c.store->saveToFile();
        m_c.centerToast(text(saved ? savedText : saveFailedText));
        if (saved) {
            if (state.listController)
                state.listController->refresh();
            state.changed = false;
            state.selectedIndex = -1;
            if (m_c.tellMainWindow)
                m_c.tellMainWindow(QStringLiteral("hotkey_update"));
            refresh();
        }
        // Handed over before the window closes: a closing window's process ends with it.
        if (const auto log = m_c.sendAliLog) {
            auto logging = log(QStringLiteral("use_hotkey"), saved ? QStringLiteral("success") : QStringLiteral("fail"));
            co_await logging;
        }
        // The log above may have taken long enough for the window to be gone already.
        if (alive && saved)
            closeWindow();
    } catch (...) {
        LogX::d(QStringLiteral("保存异常 ") + ErrorGuard::describeCurrentException());
    }
}

// Closes at once when nothing was changed; otherwise closing is left to the confirmation's
// callback, and without a `confirmClose` the window stays open.
void HotkeySettingBloc::cancel()
{
    LogX::d(QStringLiteral("_cancelHotkey ===>"));
    if (!state().changed) {
        closeWindow();
        return;
    }
    // The callback carries the lifeline because the user may answer after this object is gone.
    if (m_c.confirmClose)
        m_c.confirmClose([this, alive = lifeline()] {
            if (alive)
                closeWindow();
        });
}

void HotkeySettingBloc::restore()
{
    if (!m_c.confirmRestore)
        return;
    m_c.confirmRestore([this, alive = lifeline()] {
        if (alive)
            ErrorGuard::spawn("restore hotkeys", [this]() { return restoreConfirmed(); });
    });
}

// Puts the built-in set into the window's copy only. `changed` is set because the file still holds
// the old set: the user has to save, and Cancel asks first.
QCoro::Task<> HotkeySettingBloc::restoreConfirmed()
{
    auto alive = lifeline();
    HotkeySettingState &state = current();
    state.selectedIndex = -1;
    state.changed = true;
    state.conflictIndexes.clear();
    state.hotkeyData = HotkeyConfiguration::getDefault();
    // The old marks are row numbers of the replaced set, so they go before the new rows are asked
    // about.
    state.takenIndexes.clear();
    setEditing(false);
    reloadList();
    refresh();
    checkTaken(allRows(state.hotkeyData));
    // The window's hot keys come back: those of the saved set, the defaults are not saved yet.
    const Collaborators c = m_c;
    // The old registrations are removed and that is awaited before any are made again, so the two
    // do not overlap.
    if (c.unregisterHotkeys) {
        auto unregistering = c.unregisterHotkeys();
        co_await unregistering;
    }
    if (!alive)
        co_return;
    if (c.registerHotkeys) {
        auto registering = c.registerHotkeys(true);
        co_await registering;
    }
}

void HotkeySettingBloc::closeWindow()
{
    if (const auto window = state().windowController)
        window->close();
}

// Returns at once. `rows` is copied into the task, which runs on after the caller's list is gone.
void HotkeySettingBloc::checkTaken(QList<int> rows)
{
    ErrorGuard::spawn("hotkeys taken", [this, rows]() { return markTaken(rows); });
}

// Collects the hot keys of the given rows, asks about all of them in one question, then writes the
// answers back as marks. The set can change during the wait, so each row is compared with the
// record it had when asked.
QCoro::Task<> HotkeySettingBloc::markTaken(QList<int> rows)
{
    auto alive = lifeline();
    // A copy: a lambda coroutine runs on in the function object that made it.
    const auto takenElsewhere = m_c.takenElsewhere;
    if (!takenElsewhere)
        co_return;
    // Three parallel lists: answer i belongs to asked[i], records[i] and hotKeys[i]. If row 1 of
    // rows 0 to 2 has no key, `asked` is [0, 2], and the answers [false, true] mark row 2.
    QList<int> asked;
    QList<HotkeyItemEntity> records;
    QList<HotKey> hotKeys;
    bool unmarked = false;
    for (const int index : std::as_const(rows)) {
        HotkeySettingState &state = current();
        if (index < 0 || index >= state.hotkeyData.list.size())
            continue;
        const HotkeyItemEntity &record = state.hotkeyData.list[index];
        // An in-app combination another program holds system-wide is as dead in the window as a
        // system-wide one is everywhere: both are asked about.
        std::optional<HotKey> hotKey;
        if (!record.keycode.isEmpty()) {
            try {
                hotKey = HotKeyTools::convertHotkeyConfig(record);
            } catch (const std::invalid_argument &) {
            }
        }
        // A row with no key, or with one that cannot be converted, has nothing to ask about, so it
        // just loses its mark.
        if (!hotKey) {
            // removeAll() stands left of the `||` so that it runs for every such row; the other
            // way round, the first removal would keep the later ones from happening.
            unmarked = state.takenIndexes.removeAll(index) > 0 || unmarked;
            continue;
        }
        asked << index;
        records << record;
        hotKeys << *hotKey;
    }
    // Shown before the wait, so removed marks do not linger until the answer comes.
    if (unmarked)
        refresh();
    if (asked.isEmpty())
        co_return;
    QList<bool> taken;
    try {
        auto asking = takenElsewhere(hotKeys);
        taken = co_await asking;
    } catch (...) {
        LogX::w(QStringLiteral("全局快捷键占用情况未知：") + ErrorGuard::describeCurrentException());
        // With no answer the earlier marks stay as they are.
        co_return;
    }
    if (!alive)
        co_return;
    HotkeySettingState &state = current();
    for (qsizetype i = 0; i < asked.size(); ++i) {
        const int index = asked[i];
        // A row that holds another combination by now is answered by its own question.
        if (index >= state.hotkeyData.list.size() || !sameCombination(state.hotkeyData.list[index], records[i]))
            continue;
        // Removed first in either case: a free combination loses its mark, and a taken one is not
        // listed twice.
        state.takenIndexes.removeAll(index);
        // A missing answer, from a list shorter than the question, counts as not taken.
        if (taken.value(i, false)) {
            state.takenIndexes << index;
            LogX::w(QStringLiteral("全局快捷键被其他程序占用：") + records[i].name + QStringLiteral(" ")
                    + HotkeyParser::hotkeyToText1(records[i]));
        }
    }
    // Answers of separate questions are appended as they come: [2, 5] followed by 0 becomes [0, 2,
    // 5] again.
    std::sort(state.takenIndexes.begin(), state.takenIndexes.end());
    refresh();
}

void HotkeySettingBloc::reloadList()
{
    // The lambda holds the controller and not this object, so the reload does not depend on the
    // bloc staying alive.
    if (const auto controller = state().listController)
        ErrorGuard::spawn("hotkey rows", [controller]() { return controller->resetData(); });
}
