#pragma once

#include "core/data_operation.h"
#include "model/generate_history.h"
#include "model/image_list_item.h"

#include <QList>
#include <QString>

#include <functional>

// A tool window's history of results ({"list": [...]}, newest first, at most `maxHistory`
// items), kept in one file of the user data folder. A longer file (edited by hand) is read as its
// newest `maxHistory` items, and one far longer than any history (`maxFileBytes`) as damaged.
//
// The file is read once, at its first use; from then on the list in memory is the truth and
// every change is written through at once, on the window's thread. Writes therefore land in the
// order the changes were made: a later change can never be overtaken on disk by an earlier one.
// Only one window of a kind runs at a time, so no other process writes the file meanwhile.
class ResultHistoryStore : public IDataOperation {
public:
    static constexpr int maxHistory = 50;
    // An item takes one or two KB.
    static constexpr qint64 maxFileBytes = maxHistory * 32 * 1024;

    using UsageLog = std::function<void(const QString &event, const QString &value)>;

    // `historyPath` is asked when the file is first needed (the user folder is known late in a
    // window's start-up); it may answer "" while none is known, and the history then lives in
    // memory only.
    explicit ResultHistoryStore(std::function<QString()> historyPath, UsageLog usageLog = {});

    void setUsageLog(UsageLog usageLog) { m_usageLog = std::move(usageLog); }

    // The history, read from the file on the first call.
    const QList<ImageListItem> &getHistoryList();
    bool isEmpty() { return getHistoryList().isEmpty(); }
    // Drops the items `keep` refuses, order unchanged; the file is rewritten only when one was
    // dropped. False when that write failed.
    bool checkData(const std::function<bool(const ImageListItem &)> &keep);
    // Puts `item` first (dropping the oldest beyond `maxHistory`) and saves. False when the file
    // could not be written; the item is in the list all the same.
    bool insertHistory(const ImageListItem &item);
    // Removes the first item with the pid of `item`, tells the usage log and saves. False when no
    // item has that pid (nothing is logged or written) or the file could not be written.
    bool deleteHistoryItem(const ImageListItem &item);
    // Whether an item of the history keeps its files in `folder` (an export folder, ending "/").
    bool holdsFolder(const QString &folder);

protected:
    void init() override;
    void parseJson(const Json &object) override;
    Json toJson() const override;
    qint64 maxFileSize() const override { return maxFileBytes; }

private:
    // False while the window knows no history file.
    bool useFile();

    std::function<QString()> m_historyPath;
    UsageLog m_usageLog;
    GenerateHistory m_history;
};
