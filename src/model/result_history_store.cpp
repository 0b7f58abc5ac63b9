/*
 * Serves and changes a list held in m_history, with a JSON file behind it. The methods that read
 * or change the list first let useFile() settle the path and load the file; changes then go to
 * memory first and to disk through saveToFile(). init(), parseJson() and toJson() are overrides
 * that reset, fill and serialise m_history for the base class.
 */
#include "model/result_history_store.h"

#include "core/json.h"

#include <QDir>

#include <algorithm>

ResultHistoryStore::ResultHistoryStore(std::function<QString()> historyPath, UsageLog usageLog)
    : m_historyPath(std::move(historyPath))
    , m_usageLog(std::move(usageLog))
{
}

bool ResultHistoryStore::useFile()
{
    // The callback is asked again on each call while the path is empty, and no more once it has
    // answered one.
    if (filePath().isEmpty() && m_historyPath)
        setFilePath(m_historyPath());
    return !filePath().isEmpty();
}

const QList<ImageListItem> &ResultHistoryStore::getHistoryList()
{
    if (useFile())
        loadFromFile();
    return m_history.list;
}

bool ResultHistoryStore::checkData(const std::function<bool(const ImageListItem &)> &keep)
{
    const bool file = useFile();
    if (file)
        loadFromFile();
    QList<ImageListItem> kept;
    for (const ImageListItem &item : std::as_const(m_history.list)) {
        if (keep(item))
            kept.append(item);
    }
    // Filtering can only shorten the list, so equal sizes mean nothing was dropped; this also
    // covers an empty history.
    if (kept.size() == m_history.list.size())
        return true;
    m_history.list = std::move(kept);
    return file && saveToFile();
}

bool ResultHistoryStore::insertHistory(const ImageListItem &item)
{
    const bool file = useFile();
    if (file)
        loadFromFile();
    m_history.list.prepend(item);
    if (m_history.list.size() > maxHistory)
        m_history.list.resize(maxHistory);
    // Without a file the item stays in memory and the answer is false.
    return file && saveToFile();
}

bool ResultHistoryStore::deleteHistoryItem(const ImageListItem &item)
{
    const bool file = useFile();
    if (file)
        loadFromFile();
    const auto found = std::find_if(m_history.list.begin(), m_history.list.end(),
                                    [&](const ImageListItem &entry) { return entry.pid == item.pid; });
    if (found == m_history.list.end())
        return false;
    m_history.list.erase(found);
    if (m_usageLog)
        m_usageLog(QStringLiteral("del_pic"), QStringLiteral("success"));
    return file && saveToFile();
}

bool ResultHistoryStore::holdsFolder(const QString &folder)
{
    if (folder.isEmpty())
        return false;
    // cleanPath drops a trailing slash, so "out/a/" and "out/a" count as the same folder.
    const QString wanted = QDir::cleanPath(folder);
    const QList<ImageListItem> &list = getHistoryList();
    return std::any_of(list.begin(), list.end(), [&](const ImageListItem &item) {
        return !item.params.outputFolder.isEmpty() && QDir::cleanPath(item.params.outputFolder) == wanted;
    });
}

void ResultHistoryStore::init()
{
    m_history = GenerateHistory();
}

void ResultHistoryStore::parseJson(const Json &object)
{
    m_history = GenerateHistory::fromJson(object, maxHistory);
}

Json ResultHistoryStore::toJson() const
{
    return m_history.toJson();
}
