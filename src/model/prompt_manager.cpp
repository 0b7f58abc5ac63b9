/*
 * Keeps the prompt history in `config` and in its file, through the load and update calls of
 * IDataOperation. Reads that need fresh data reload first; getItem() searches the list as it
 * stands. Changes are passed as functions to update() or updateIf(), which run them on the
 * reloaded list, so positions must be looked up inside the function and not before it. Entries are
 * found by their time text.
 */
#include "model/prompt_manager.h"

#include "core/json.h"
#include "core/string_extensions.h"
#include "model/prompt_util.h"

#include <algorithm>
#include <memory>

namespace {

std::unique_ptr<PromptManager> &windowPromptManager()
{
    static std::unique_ptr<PromptManager> manager;
    return manager;
}

} // namespace

PromptManager &PromptManager::instance()
{
    auto &manager = windowPromptManager();
    if (!manager) {
        // Created on first use, so the data folder is looked up at that moment and the path then
        // stays fixed for this manager.
        manager = std::make_unique<PromptManager>(StringExtensions::getNativePath(QStringLiteral("Usr"))
                                                  + QStringLiteral("/prompt_history.json"));
    }
    return *manager;
}

void PromptManager::resetForTests()
{
    // This destroys the manager: a reference obtained from instance() earlier must not be used
    // afterwards.
    windowPromptManager().reset();
}

PromptManager::PromptManager(const QString &filePath)
    : IDataOperation(filePath)
{
}

void PromptManager::parseJson(const Json &object)
{
    // The new history is complete before it is assigned, so if reading throws, `config` keeps its
    // former content.
    config = PromptHistory::fromJson(object, limit);
}

Json PromptManager::toJson() const
{
    return config.toJson();
}

void PromptManager::initConfig()
{
    loadFromFile(true);
}

bool PromptManager::addHistory(const HistoryListItem &item)
{
    // An entry without words is not stored, but the list is still reloaded, so callers see the
    // current file in this case too.
    if (!hasWords(item)) {
        loadFromFile(true);
        return true;
    }
    return updateIf(prepending(item));
}

// The item is taken by value because the coroutine may be suspended while the caller's object goes
// away.
QCoro::Task<bool> PromptManager::addHistoryAsync(HistoryListItem item)
{
    if (!hasWords(item)) {
        loadFromFile(true);
        co_return true;
    }
    auto adding = updateIfAsync(prepending(item));
    co_return co_await adding;
}

bool PromptManager::hasWords(const HistoryListItem &item)
{
    return !item.promptArr.isEmpty() || !item.negativePromptArr.isEmpty();
}

std::function<bool()> PromptManager::prepending(const HistoryListItem &item)
{
    // The item and its joined words are copied into the function, which may run after this call
    // has returned; the manager itself is held by pointer and must outlive it. `config` is read
    // only when the function runs, so duplicates are sought in the reloaded list.
    return [this, item, positive = PromptUtil::promptArrToStr(item.promptArr),
            negative = PromptUtil::promptArrToStr(item.negativePromptArr)] {
        QList<HistoryListItem> &list = config.historyList;
        // Only the joined keys count, in their order: "cat,dog" differs from "dog,cat", while the
        // same words with other weights are a duplicate.
        const bool known = std::any_of(list.begin(), list.end(), [&](const HistoryListItem &entry) {
            return PromptUtil::promptArrToStr(entry.promptArr) == positive
                && PromptUtil::promptArrToStr(entry.negativePromptArr) == negative;
        });
        if (known)
            return false;
        list.prepend(item);
        // Loading keeps at most 100 entries, so one more makes at most 101, and removing index 100
        // drops the oldest.
        if (list.size() > limit)
            list.removeAt(limit);
        return true;
    };
}

QList<HistoryListItem> PromptManager::getList()
{
    loadFromFile(true);
    return config.historyList;
}

QList<HistoryListItem> PromptManager::getPageList(int page)
{
    loadFromFile(true);
    const QList<QList<HistoryListItem>> pages = splitList(config.historyList);
    // Checked before at(), which requires a valid index; an empty history has no pages, so even
    // page 0 gives an empty list.
    if (page < 0 || page >= pages.size())
        return {};
    return pages.at(page);
}

QList<QList<HistoryListItem>> PromptManager::splitList(const QList<HistoryListItem> &list)
{
    QList<QList<HistoryListItem>> pages;
    // mid() stops at the end of the list, so the last page may be shorter: 12 entries give pages
    // of 5, 5 and 2.
    for (qsizetype start = 0; start < list.size(); start += pageSize)
        pages.append(list.mid(start, pageSize));
    return pages;
}

std::optional<HistoryListItem> PromptManager::getItem(const QString &time) const
{
    const qsizetype at = indexOf(time);
    return at < 0 ? std::nullopt : std::optional<HistoryListItem>(config.historyList.at(at));
}

qsizetype PromptManager::indexOf(const QString &time) const
{
    const QList<HistoryListItem> &list = config.historyList;
    // The first match wins, so of entries sharing a time the newest is found.
    const auto it = std::find_if(list.begin(), list.end(), [&](const HistoryListItem &e) { return e.time == time; });
    return it == list.end() ? -1 : it - list.begin();
}

bool PromptManager::deleteItem(const QString &time)
{
    return update([&] {
        if (const qsizetype at = indexOf(time); at >= 0)
            config.historyList.removeAt(at);
    });
}

bool PromptManager::batchDelete(const QList<HistoryListItem> &items)
{
    return update([&] {
        for (const HistoryListItem &item : items) {
            // The position is sought anew for each item, since every removal shifts the entries
            // behind it. Only the item's time matters, and unknown times are skipped.
            if (const qsizetype at = indexOf(item.time); at >= 0)
                config.historyList.removeAt(at);
        }
    });
}

bool PromptManager::modifyName(const QString &time, const QString &name)
{
    return updateIf([&] {
        const qsizetype at = indexOf(time);
        // Answering false tells updateIf() that nothing changed, so there is nothing to save.
        if (at < 0)
            return false;
        config.historyList[at].name = name;
        return true;
    });
}

bool PromptManager::changeHistoryItemPrompt(const QString &time, const QList<PromptWordListItem> &words,
                                            bool isNegative)
{
    return updateIf([&] {
        const qsizetype at = indexOf(time);
        if (at < 0)
            return false;
        HistoryListItem &entry = config.historyList[at];
        (isNegative ? entry.negativePromptArr : entry.promptArr) = words;
        return true;
    });
}
