#pragma once

#include "core/data_operation.h"
#include "model/prompt_history.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

// The prompt history file "prompt_history.json" of the user data folder: the prompts of past
// generations, newest first, at most `limit` entries. The main window adds an entry after each
// generation; the prompt words window renames, edits and deletes entries. A longer file (edited by
// hand) is read as its newest `limit` entries, and one far longer than any history
// (`maxFileBytes`) as damaged.
//
// Both windows write the same file, so every change is made on the newest file under its lock
// (reload, change, save): an entry one window adds is never lost to another window's edit of an
// older copy.
class PromptManager : public IDataOperation {
public:
    static constexpr int limit = 100;
    static constexpr int pageSize = 5;
    // An entry takes a few hundred bytes; a very long prompt a few KB.
    static constexpr qint64 maxFileBytes = limit * 32 * 1024;

    // The window's history, on the file of the user data folder.
    static PromptManager &instance();
    // Forgets the window's history, so that the next instance() opens the file of the data folder
    // in use then (each test case has a data folder of its own).
    static void resetForTests();

    explicit PromptManager(const QString &filePath);

    // Reloads the file.
    void initConfig();

    // Adds `item` in front unless both word lists are empty or an entry with the same words
    // exists (that entry keeps its place and time). The oldest entry beyond the limit goes.
    // False when the file could not be written (logged); the entry is then not in the list.
    bool addHistory(const HistoryListItem &item);
    // The same for coroutines: while another window holds the file's lock, the UI thread runs on.
    QCoro::Task<bool> addHistoryAsync(HistoryListItem item);

    // The list as last loaded or changed, without reading the file.
    const QList<HistoryListItem> &getAll() const { return config.historyList; }
    // The list after a reload.
    QList<HistoryListItem> getList();
    // Page `page` (0: the newest five) after a reload; empty beyond the last page.
    QList<HistoryListItem> getPageList(int page);
    static QList<QList<HistoryListItem>> splitList(const QList<HistoryListItem> &list);

    std::optional<HistoryListItem> getItem(const QString &time) const;

    // Each change answers false only when the file could not be written.
    bool deleteItem(const QString &time);  // saves also when no entry has that time
    bool batchDelete(const QList<HistoryListItem> &items);
    bool modifyName(const QString &time, const QString &name);  // saves nothing for an unknown time
    bool changeHistoryItemPrompt(const QString &time, const QList<PromptWordListItem> &words, bool isNegative);

    PromptHistory config;

protected:
    // A missing or empty file leaves the history as it is.
    void init() override {}
    void parseJson(const Json &object) override;
    Json toJson() const override;
    qint64 maxFileSize() const override { return maxFileBytes; }

private:
    qsizetype indexOf(const QString &time) const;
    static bool hasWords(const HistoryListItem &item);
    std::function<bool()> prepending(const HistoryListItem &item);
};
