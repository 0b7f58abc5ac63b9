/*
 * Runs the prompt window: the constructor ties each event to a handler, and the handlers change
 * the state through current() and publish it with emitClone(). Each side, positive and negative,
 * has a text and a word list that stand for the same prompt, so an edit of one rebuilds the other.
 * The loading coroutines take a lifeline before they wait and test it afterwards, as the bloc can
 * be gone by then. What a reply belongs to is fixed before the wait, since tab, side or query may
 * change meanwhile.
 */
#include "prompts/prompt_word_edit_bloc.h"

#include "core/error_guard.h"
#include "core/event_bus.h"
#include "core/i18n.h"
#include "core/json.h"
#include "core/log_x.h"
#include "model/model_events.h"
#include "model/prompt_manager.h"
#include "model/prompt_util.h"
#include "net/cancel_token.h"
#include "net/prompt_apis.h"
#include "prompts/i_prompt_window_link.h"
#include "ui/uix.h"

#include <QRegularExpression>

namespace {

std::unique_ptr<PromptWordEditState> initialEditState(const RouteSettings &route, std::shared_ptr<IWindowHandle> window)
{
    auto state = std::make_unique<PromptWordEditState>();
    state->init(route);
    state->windowController = std::move(window);
    return state;
}

Json wordList(const QList<PromptWordListItem> &words)
{
    Json list = Json::array();
    for (const PromptWordListItem &word : words)
        list.push_back(word.toJson());
    return list;
}

QString describe(const QList<PromptWordListItem> &words)
{
    return QString::fromStdString(wordList(words).dump());
}

// One character from U+4E00 to U+9FA5 is enough, so a mixed word counts as Chinese too. The
// pattern is static and so is built once.
bool holdsChinese(const QString &text)
{
    static const QRegularExpression chinese(QStringLiteral("[\u4E00-\u9FA5]"));
    return text.contains(chinese);
}

// A Chinese word takes the English translation as its key and keeps the Chinese as its label;
// any other word keeps its key and takes the translation as its label.
bool translateIn(QList<PromptWordListItem> &words, const QString &source, const QString &translation)
{
    const bool chinese = !source.isEmpty() && holdsChinese(source);
    bool changed = false;
    for (PromptWordListItem &word : words) {
        // The match is exact and takes in each word with that key: the source "cat" does not reach
        // a weighted "(cat)", but it does reach two plain "cat" entries.
        if (word.key != source)
            continue;
        if (chinese) {
            word.name = source;
            word.key = translation;
        } else {
            word.name = translation;
        }
        changed = true;
    }
    return changed;
}

} // namespace

PromptWordEditBloc::PromptWordEditBloc(const RouteSettings &route, std::shared_ptr<IWindowHandle> window,
                                       Collaborators collaborators)
    : BaseWindowBloc<PromptWordEditState>(initialEditState(route, window))
    , m_c(std::move(collaborators))
    , m_requests(std::make_shared<CancelToken>())
{
    // The window was copied into the state, not moved, so its id can still be read here; without a
    // window the id is 0.
    enableToolWindowRules(window ? window->windowId() : 0, m_c.mainWindow, ToolWindowRules::reloaderOf(m_c.texts));
    on<PromptWordEditInitEvent>([this](const PromptWordEditInitEvent &) { return init(); });
    on<PromptWordEditRefreshEvent>([this](const PromptWordEditRefreshEvent &) { emitClone(); });
    // Both indexes are set before loading, as loadWordList() finds the sub-category through them.
    on<PromptChangeTabEvent>([this](const PromptChangeTabEvent &event) {
        current().mainTabCurrent = event.mainIndex;
        current().secondTabCurrent = event.subIndex;
        return loadWordList();
    });
    on<PromptLoadMoreEvent>([this](const PromptLoadMoreEvent &) { return loadMore(); });
    on<PromptSelectAdd>([this](const PromptSelectAdd &event) { selectAdd(event); });
    on<PromptSelectFresh>([this](const PromptSelectFresh &event) { selectFresh(event); });
    on<PromptEditWordFresh>([this](const PromptEditWordFresh &event) { editWordFresh(event); });
    on<PromptEditWordDel>([this](const PromptEditWordDel &event) { deleteWord(event.index); });
    on<PromptSideEvent>([this](const PromptSideEvent &event) { switchSide(event.isNegative); });
    on<PromptClearEvent>([this](const PromptClearEvent &) { clearSide(); });
    on<EnterTranslateEvent>([this](const EnterTranslateEvent &) { enter(); });
    on<PromptTranslateEvent>([this](const PromptTranslateEvent &event) { return translate(event.word); });
    on<PromptCopyEvent>([this](const PromptCopyEvent &) { copy(); });
    // Both sides are handed over, but the log gets the words of the side on show.
    on<PromptUseEvent>([this](const PromptUseEvent &) {
        m_c.link->sendAliLog(QStringLiteral("use_prompt"), logForm(state().currentWords()));
        use(state().promptArr, state().negativePromptArr);
    });
    on<PromptHistoryUseEvent>([this](const PromptHistoryUseEvent &) {
        LogX::d(QStringLiteral("应用提示词 ") + describe(state().promptHistoryArr) + QStringLiteral(" ")
                + describe(state().negativePromptHistoryArr));
        use(state().promptHistoryArr, state().negativePromptHistoryArr);
    });
    on<PromptChangeTagEvent>([this](const PromptChangeTagEvent &event) { changeTag(event.index); });
    on<PromptSearchEvent>([this](const PromptSearchEvent &event) { search(event.text); });
    on<PromptSearchMoreEvent>([this](const PromptSearchMoreEvent &) {
        // Tested against the live state, as the popup's flags date from its last render. The query
        // and the generation are taken now, so a reply that comes after a further keystroke can be
        // told apart.
        const PromptWordEditState &s = state();
        if (s.showSearch && s.searchHasMore && !s.searchLoading)
            ErrorGuard::spawn("prompt search", [this, generation = m_searchGeneration, query = s.promptInputCtrl->text()]() {
                return loadSearchPage(generation, query);
            });
    });
    on<PromptSearchCloseEvent>([this](const PromptSearchCloseEvent &event) { closeSearch(event.resetPage); });
    registerEvent<HistoryPromptToCurrent>([this](const HistoryPromptToCurrent &event) { appendHistory(event); });
    registerEvent<HistoryPromptPreview>([this](const HistoryPromptPreview &event) { previewHistory(event); });
    // The reload ends by posting UpdateLang; the window redraws with the new tables then.
    registerEvent<UpdateLang>([this](const UpdateLang &) { refresh(); });
}

// Closes here as well, so the requests are cancelled even if nobody called close().
PromptWordEditBloc::~PromptWordEditBloc()
{
    close();
}

void PromptWordEditBloc::refresh()
{
    add(PromptWordEditRefreshEvent{});
}

void PromptWordEditBloc::close()
{
    // The PromptApis requests all carry this token, so one cancel reaches those still running.
    m_requests->cancel(QStringLiteral("the window closed"));
    BaseWindowBloc<PromptWordEditState>::close();
}

QString PromptWordEditBloc::logForm(const QList<PromptWordListItem> &words)
{
    QStringList keys;
    keys.reserve(words.size());
    // The order of the two replacements matters: "long hair,smile" becomes "long_hair smile",
    // while commas first would turn the new space into an underscore too.
    for (const PromptWordListItem &word : words)
        keys.append(QString(word.key).replace(QLatin1Char(' '), QLatin1Char('_')).replace(QLatin1Char(','), QLatin1Char(' ')));
    return keys.join(QLatin1Char(' '));
}

Json PromptWordEditBloc::refreshPromptArgument(const QList<PromptWordListItem> &words,
                                               const QList<PromptWordListItem> &negativeWords, int openFrom)
{
    Json reply = Json::object();
    reply["promptArr"] = wordList(words);
    reply["negativePromptArr"] = wordList(negativeWords);
    if (openFrom == PromptWordEditState::fromMainWindow)
        reply["openFrom"] = PromptWordEditState::fromMainWindow;
    // The object goes out as its dumped text inside one Json value, so the receiver has to parse
    // that text again.
    return Json(reply.dump());
}

QCoro::Task<> PromptWordEditBloc::init()
{
    const Lifeline alive = lifeline();
    // A copy, so the link, the history and the toasts can be used after a wait without reading a
    // member of a bloc that may be gone.
    const Collaborators c = m_c;
    try {
        QList<PromptTypeItem> categories = co_await c.link->getPromptTypeList();
        if (!alive)
            co_return;
        current().promptTypList = std::move(categories);
        if (c.reloadStores) {
            co_await c.reloadStores();
            if (!alive)
                co_return;
        }
        if (c.history) {
            c.history->initConfig();
            current().hasHistory = !c.history->getAll().isEmpty();
        }
        current().enableDragResize = c.dragResizeEnabled;
        // Started on its own and not awaited, so the window does not stay uninitialised until the
        // first page of words arrives.
        ErrorGuard::spawn("prompt words", [this, alive]() -> QCoro::Task<> {
            if (alive)
                co_await loadWordList();
        });
        c.link->sendAliLog(QStringLiteral("select_prompt"), QString());
        sync();
    } catch (...) {
        // Has to be read inside the catch block, where the exception is still the current one.
        const QString error = ErrorGuard::describeCurrentException();
        LogX::e(QString::fromUtf8(initFailureText) + error);
        if (alive && c.debugToasts && c.uix)
            c.uix->showToast(QString::fromUtf8(initFailureText) + error);
    }
    if (!alive)
        co_return;
    // Reached after a failure as well, so the window leaves its starting state even when the
    // categories or stores could not be loaded.
    current().viewStat = ViewStat::INITED;
    emitClone();
}

QCoro::Task<> PromptWordEditBloc::loadWordList()
{
    const Lifeline alive = lifeline();
    const std::shared_ptr<IPromptWindowLink> link = m_c.link;
    const std::shared_ptr<const PromptApis> apis = m_c.apis;
    // The categories are asked for again: the main window's login data may have changed since.
    // Without an answer the window keeps the ones it has.
    QList<PromptTypeItem> categories = co_await link->getPromptTypeList();
    if (!alive)
        co_return;
    if (!categories.isEmpty())
        current().promptTypList = std::move(categories);
    // With no sub-category selected there is nothing to fetch, and the new categories are just
    // published.
    const std::optional<qint64> id = state().selectedSubId();
    if (!id) {
        emitClone();
        co_return;
    }
    const auto entry = current().promptListMap.find(*id);
    if (entry != current().promptListMap.end()) {
        // A failed entry shows as loading again.
        entry->isSuc = true;
        // An entry with a page or with words is shown as it is, without a request. One with
        // neither, as a failed first load leaves it, is fetched again from page 1.
        if (entry->page >= 1 || !entry->list.isEmpty()) {
            emitClone();
            co_return;
        }
    }
    // A request for this sub-category is already running, and its reply will fill the entry.
    if (state().loadingPages.contains(*id)) {
        emitClone();
        co_return;
    }
    current().loadingPages.insert(*id);
    emitClone();
    const BaseResponse<PromptWordList> reply = co_await apis->getPromptList(*id, 1, m_requests);
    if (!alive)
        co_return;
    // Taken off after success and failure alike; a mark left behind would block each later load of
    // this sub-category.
    current().loadingPages.remove(*id);
    PromptWordSuperList loaded;
    if (reply.isDataOK()) {
        loaded.list = reply.data->list;
        // A full page means more may follow: with a page size of 20, a reply of 20 words keeps
        // hasMore true and one of 19 ends the list.
        loaded.hasMore = reply.data->list.size() >= reply.data->pageSize;
        loaded.page = 1;
        loaded.isSuc = true;
    } else {
        // Left true so that loadMore(), which stops at a known entry without more, can try again.
        loaded.hasMore = true;
    }
    current().promptListMap.insert(*id, loaded);
    emitClone();
}

QCoro::Task<> PromptWordEditBloc::loadMore()
{
    const Lifeline alive = lifeline();
    const std::shared_ptr<const PromptApis> apis = m_c.apis;
    const std::optional<qint64> id = state().selectedSubId();
    // One load per sub-category at a time: a second retry while one runs would fetch the same
    // page again and append it twice.
    if (!id || state().loadingPages.contains(*id))
        co_return;
    const auto found = state().promptListMap.constFind(*id);
    const bool known = found != state().promptListMap.constEnd();
    // The page after the last one loaded, or page 1 for a sub-category without an entry.
    const qint64 next = (known ? found->page : 0) + 1;
    if (known && !found->hasMore)
        co_return;
    current().loadingPages.insert(*id);
    emitClone();
    const BaseResponse<PromptWordList> reply = co_await apis->getPromptList(*id, next, m_requests);
    if (!alive)
        co_return;
    current().loadingPages.remove(*id);
    // The page goes to the sub-category it was asked for, whichever one is shown now.
    PromptWordSuperList entry = state().promptListMap.value(*id);
    if (reply.isDataOK()) {
        entry.list += reply.data->list;
        entry.hasMore = reply.data->list.size() >= reply.data->pageSize;
        entry.page = next;
        entry.isSuc = true;
    } else {
        // The page count goes back to the last one that arrived, so a retry asks for the same
        // page: if page 3 fails, page stays at 2. The words already loaded are kept.
        entry.hasMore = true;
        entry.page = next - 1;
        entry.isSuc = false;
    }
    current().promptListMap.insert(*id, entry);
    emitClone();
}

void PromptWordEditBloc::selectAdd(const PromptSelectAdd &event)
{
    PromptWordEditState &s = current();
    if (event.isAdd) {
        PromptWordListItem word = event.item;
        word.level = 0;
        // Tested before anything changes, so a refused word leaves the search and the input line
        // as they were. The sum leaves out the separators; what they add beyond the limit is cut
        // in sync().
        if (s.currentText().size() + word.key.size() > PromptWordEditState::maxWordNum) {
            if (m_c.uix)
                m_c.uix->showToastLangFormat(LangKey::prompt_limit);
            return;
        }
        s.currentWords().append(word);
    } else {
        // Goes by id, so a word that was added twice is removed in both places.
        s.currentWords().removeIf([&](const PromptWordListItem &word) { return word.id == event.item.id; });
    }
    // Emptying the input line also rejects a search reply still under way, as loadSearchPage()
    // compares its query with that text.
    s.showSearch = false;
    s.searchArr.clear();
    s.searchPage = 0;
    s.promptInputCtrl->setText(QString());
    rebuild(event.isAdd);
}

void PromptWordEditBloc::selectFresh(const PromptSelectFresh &event)
{
    for (PromptWordListItem &word : current().currentWords()) {
        if (word.id != event.item.id)
            continue;
        // The level and the brackets move together: "cat" at level 0 becomes "(cat)" at 1 and
        // "((cat))" at 2, and lowering strips one character from each end. This relies on a level
        // above 0 meaning that the key is wrapped. At either end of the range the word stays as it
        // is.
        if (event.isAdd && word.level < PromptWordEditState::maxLevel) {
            ++word.level;
            word.key = QLatin1Char('(') + word.key + QLatin1Char(')');
        } else if (!event.isAdd && word.level > 0) {
            --word.level;
            word.key = word.key.mid(1, word.key.size() - 2);
        }
    }
    rebuild(false);
}

void PromptWordEditBloc::editWordFresh(const PromptEditWordFresh &event)
{
    PromptWordEditState &s = current();
    QString text = event.text;
    // The full-width comma becomes an ASCII one before the cut and the split, so the stored text
    // and the words made from it have one kind of separator.
    text.replace(QChar(0xFF0C), QLatin1Char(','));
    text = PromptWordEditState::cutToLimit(text);
    s.currentText() = text;
    s.currentWords() = PromptUtil::promptStrToArr(text, s.currentWords());
    emitClone();
}

void PromptWordEditBloc::deleteWord(int index)
{
    PromptWordEditState &s = current();
    // The index comes from a chip and may be out of step with the list by the time the event is
    // handled.
    if (index < 0 || index >= s.currentWords().size())
        return;
    s.currentWords().removeAt(index);
    s.currentText() = PromptUtil::promptArrToStr(s.currentWords());
    sync();
    emitClone();
}

void PromptWordEditBloc::switchSide(bool negative)
{
    PromptWordEditState &s = current();
    if (s.isNegative == negative)
        return;
    // Has to change before currentText() is read, as that returns the text of the side now
    // selected.
    s.isNegative = negative;
    s.promptEditCtrl->setText(s.currentText());
    emitClone();
}

// Empties the side on show; the other one keeps its text and words.
void PromptWordEditBloc::clearSide()
{
    PromptWordEditState &s = current();
    s.currentText().clear();
    s.currentWords().clear();
    s.promptEditCtrl->setText(QString());
    emitClone();
}

void PromptWordEditBloc::enter()
{
    PromptWordEditState &s = current();
    const QString typed = s.promptInputCtrl->text();
    if (typed.isEmpty())
        return;
    // The text "a" and the typed "b" give "a,b"; with an empty text the typed words stand alone,
    // without a leading comma. The words are later made from the cut text, so list and text end at
    // the same place.
    const QString combined =
        PromptWordEditState::cutToLimit(s.currentText().isEmpty() ? typed : s.currentText() + QLatin1Char(',') + typed);
    s.promptInputCtrl->setText(QString());
    s.showSearch = false;
    s.currentText() = combined;
    sync();
    s.currentWords() = PromptUtil::promptStrToArr(combined, s.currentWords());
    emitClone();
    // Each typed word is translated at once; the replies come in any order.
    static const QRegularExpression commas(QStringLiteral("[,\uFF0C]+"));
    // Splits what was typed, not the combined text, so words already in the prompt are not sent
    // again. A run of commas counts as one: "cat,,dog" gives two requests.
    for (const QString &piece : PromptUtil::checkPromptStr(typed).split(commas)) {
        if (piece.trimmed().isEmpty())
            continue;
        ErrorGuard::spawn("prompt translation", [this, piece]() { return translate(piece); });
    }
}

// The word is taken by value, because the coroutine goes on after the event that held it is gone.
QCoro::Task<> PromptWordEditBloc::translate(QString word)
{
    const Lifeline alive = lifeline();
    const std::shared_ptr<const PromptApis> apis = m_c.apis;
    // Noted before the wait, so the translation lands on the tab, side and history entry it was
    // asked for, even if the user has moved on.
    const TranslationTarget target{state().tagIndex == 1, state().isNegative, state().onHistoryTime};
    const BaseResponse<PromptTranslate> reply = co_await apis->translatePrompt(word, m_requests);
    // A failed translation is dropped without a message, and the word stays as it is.
    if (!alive || !reply.isDataOK())
        co_return;
    applyTranslation(target, word, reply.data->translate);
}

void PromptWordEditBloc::applyTranslation(const TranslationTarget &target, const QString &source,
                                          const QString &translation)
{
    PromptWordEditState &s = current();
    if (!target.historyTab) {
        QList<PromptWordListItem> &words = s.wordsOf(target.negative);
        translateIn(words, source, translation);
        QString &text = s.textOf(target.negative);
        text = PromptWordEditState::cutToLimit(PromptUtil::promptArrToStr(words));
        // The edit field shows one side, so a reply for the other side changes only the state.
        if (target.negative == s.isNegative)
            s.promptEditCtrl->setText(text);
        emitClone();
        return;
    }
    // The previewed entry's words, or the stored entry's when another one is previewed by now.
    const bool previewed = s.onHistoryTime == target.historyTime;
    std::optional<HistoryListItem> stored = previewed || !m_c.history ? std::nullopt : m_c.history->getItem(target.historyTime);
    if (!previewed && !stored)
        return;
    // The references hide which source is in use. An entry from the history is a local copy here,
    // so its changes last only through the calls to changeHistoryItemPrompt() below.
    QList<PromptWordListItem> &negativeWords = previewed ? s.negativePromptHistoryArr : stored->negativePromptArr;
    QList<PromptWordListItem> &positiveWords = previewed ? s.promptHistoryArr : stored->promptArr;
    // The target does not say which side of the history entry held the word, so both are searched
    // and written back.
    translateIn(negativeWords, source, translation);
    if (m_c.history)
        m_c.history->changeHistoryItemPrompt(target.historyTime, negativeWords, true);
    translateIn(positiveWords, source, translation);
    if (m_c.history)
        m_c.history->changeHistoryItemPrompt(target.historyTime, positiveWords, false);
    emitClone();
}

void PromptWordEditBloc::copy()
{
    const PromptWordEditState &s = state();
    // With nothing to copy, the clipboard and the log are left alone.
    if (s.currentText().isEmpty()) {
        if (m_c.uix)
            m_c.uix->showToastLangFormat(LangKey::copy_fail_prompt);
        return;
    }
    if (m_c.copyText)
        m_c.copyText(s.currentText());
    if (m_c.uix)
        m_c.uix->showToastLangFormat(LangKey::copy_succ);
    m_c.link->sendAliLog(QStringLiteral("use_copy"), logForm(s.currentWords()));
}

void PromptWordEditBloc::use(const QList<PromptWordListItem> &words, const QList<PromptWordListItem> &negativeWords)
{
    const int openFrom = state().openFrom;
    // The words go back to window 0 if this one was opened from there, and otherwise to
    // expandWindowId.
    const int target = openFrom == PromptWordEditState::fromMainWindow ? 0 : expandWindowId;
    m_c.link->callWindow(target, QStringLiteral("refresh_prompt"), refreshPromptArgument(words, negativeWords, openFrom));
    // Comes last: both lists are references into this bloc's state, so the argument has to be
    // built before the window goes.
    closeWindow();
}

void PromptWordEditBloc::changeTag(int index)
{
    PromptWordEditState &s = current();
    if (index == 1) {
        m_c.link->sendAliLog(QStringLiteral("history_prompt"), QString());
        // The main window may have added entries since the window opened.
        if (m_c.history) {
            m_c.history->initConfig();
            s.hasHistory = !m_c.history->getAll().isEmpty();
        }
    }
    s.tagIndex = index;
    // Leaving the tab drops the search, and the empty input line makes a late reply fail its test.
    s.promptInputCtrl->setText(QString());
    s.showSearch = false;
    emitClone();
}

void PromptWordEditBloc::search(const QString &text)
{
    PromptWordEditState &s = current();
    // Raised for an empty text too, so a reply to an earlier query cannot bring the popup back.
    const int generation = ++m_searchGeneration;
    s.searchPage = 0;
    if (text.isEmpty()) {
        s.searchArr.clear();
        s.showSearch = false;
        s.searchLoading = false;
        emitClone();
        return;
    }
    ErrorGuard::spawn("prompt search", [this, generation, text]() { return loadSearchPage(generation, text); });
}

QCoro::Task<> PromptWordEditBloc::loadSearchPage(int generation, QString query)
{
    const Lifeline alive = lifeline();
    const std::shared_ptr<const PromptApis> apis = m_c.apis;
    if (query.isEmpty())
        co_return;
    // Page 0 marks a new search, so old results go before the first page is asked for; a further
    // page keeps them and is appended.
    if (state().searchPage == 0)
        current().searchArr.clear();
    // Counted up before the wait: the first load asks for page 1, the next for page 2.
    const int page = ++current().searchPage;
    current().searchLoading = true;
    const BaseResponse<PromptWordList> reply = co_await apis->searchPrompt(query, page, m_requests);
    // Only the newest search counts: its query is still in the input line, no later keystroke
    // started another one.
    if (!alive || generation != m_searchGeneration || state().promptInputCtrl->text() != query)
        co_return;
    PromptWordEditState &s = current();
    s.searchLoading = false;
    s.showSearch = true;
    if (reply.isDataOK()) {
        s.searchHasMore = reply.data->list.size() >= reply.data->pageSize;
        s.searchArr += reply.data->list;
    } else {
        // After a failure the next load counts as a new search: it clears the results and starts
        // again at page 1.
        s.searchPage = 0;
    }
    emitClone();
}

void PromptWordEditBloc::closeSearch(bool resetPage)
{
    PromptWordEditState &s = current();
    s.showSearch = false;
    // The results go in either case; resetPage decides only whether the page count returns to 0 as
    // well.
    s.searchArr.clear();
    if (resetPage)
        s.searchPage = 0;
    emitClone();
}

void PromptWordEditBloc::appendHistory(const HistoryPromptToCurrent &event)
{
    PromptWordEditState &s = current();
    // Both sides grow by the entry's words, whichever is on show, and their texts are rebuilt from
    // the longer lists.
    s.promptArr += event.promptArr;
    s.negativePromptArr += event.negativePromptArr;
    s.prompt = PromptUtil::promptArrToStr(s.promptArr);
    s.negativePrompt = PromptUtil::promptArrToStr(s.negativePromptArr);
    // Not cut: the counter may show more than the limit until the user edits the text.
    s.promptEditCtrl->setText(s.currentText());
    if (m_c.uix)
        m_c.uix->showToast(QString::fromUtf8(addedText));
    s.tagIndex = 0;
    emitClone();
}

void PromptWordEditBloc::previewHistory(const HistoryPromptPreview &event)
{
    PromptWordEditState &s = current();
    s.promptHistoryArr = event.promptArr;
    s.negativePromptHistoryArr = event.negativePromptArr;
    // Set together with the words, as applyTranslation() compares this time to tell whether its
    // entry is still the previewed one.
    s.onHistoryTime = event.time;
    LogX::d(QStringLiteral("接收历史Arr ") + describe(s.promptHistoryArr) + QStringLiteral(" ")
            + describe(s.negativePromptHistoryArr));
    emitClone();
}

void PromptWordEditBloc::rebuild(bool trailingComma)
{
    PromptWordEditState &s = current();
    s.currentText() = PromptUtil::promptArrToStr(s.currentWords());
    // Added before sync(), so the comma counts towards the limit and reaches the edit field too.
    // After a word is added, it lets the next one be typed straight on.
    if (trailingComma)
        s.currentText() += QLatin1Char(',');
    sync();
    emitClone();
}

// Cuts first and then fills the edit field, so field and state hold the same text. The word list
// is not touched here.
void PromptWordEditBloc::sync()
{
    PromptWordEditState &s = current();
    s.currentText() = PromptWordEditState::cutToLimit(s.currentText());
    s.promptEditCtrl->setText(s.currentText());
}

void PromptWordEditBloc::closeWindow()
{
    // The local pointer keeps the handle alive during close(), even if closing releases the state
    // that holds the other one.
    if (const std::shared_ptr<IWindowHandle> window = state().windowController)
        window->close();
}
