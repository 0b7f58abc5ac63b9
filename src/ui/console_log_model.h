#pragma once

#include <QAbstractListModel>

class ConsoleStorage;

// The console store's entries as list rows, oldest first: the console lays its list out from the
// bottom up, so the newest entry sits at the bottom edge. Follows the store: an entry added is a
// row inserted, any other change a reset.
class ConsoleLogModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { LevelRole = Qt::UserRole + 1, MessageRole };

    explicit ConsoleLogModel(ConsoleStorage &storage, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    // DisplayRole: the entry as the console shows it ("09:05:03 | [Info]: message").
    QVariant data(const QModelIndex &index, int role) const override;

private:
    void follow();

    ConsoleStorage &m_storage;
    int m_rows = 0;
};
