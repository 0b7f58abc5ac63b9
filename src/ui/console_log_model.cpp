/*
 * Mirrors the log store as a flat list. Texts are read from the store on demand, while the row
 * count is the model's own copy, changed between the begin and end calls so that views hear of a
 * change before they see it.
 */
#include "ui/console_log_model.h"

#include "core/console_storage.h"

ConsoleLogModel::ConsoleLogModel(ConsoleStorage &storage, QObject *parent)
    : QAbstractListModel(parent)
    , m_storage(storage)
    , m_rows(int(storage.logs().size()))
{
    connect(&m_storage, &ConsoleStorage::logsChanged, this, &ConsoleLogModel::follow);
}

int ConsoleLogModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

QVariant ConsoleLogModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows)
        return {};
    const LogItem &item = m_storage.logs().at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return ConsoleStorage::format(item);
    case LevelRole:
        return int(item.type);
    case MessageRole:
        return item.message;
    default:
        return {};
    }
}

void ConsoleLogModel::follow()
{
    // With 3 rows known and 5 entries stored, rows 3 to 4 are announced as new; an equal or
    // smaller count takes the reset below.
    const int rows = int(m_storage.logs().size());
    // The store only appends or clears; a list that grew is the old one with entries after it.
    if (rows > m_rows) {
        beginInsertRows({}, m_rows, rows - 1);
        m_rows = rows;
        endInsertRows();
        return;
    }
    beginResetModel();
    m_rows = rows;
    endResetModel();
}

#include "moc_console_log_model.cpp"
