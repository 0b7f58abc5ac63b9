#pragma once

#include "model/history_list_item.h"

#include <QList>
#include <QString>

// The events of the history panel's logic. Entries are named by their `time`.
struct PromptHistoryInitEvent {};
struct PromptHistoryRefreshEvent {};
// `page` counts from 0.
struct PageChangeEvent {
    int page = 0;
};
// The row under the mouse within the page, -1 for none.
struct HoverChangeEvent {
    int index = -1;
};
struct DeletePromptEvent {
    QString time;
};
struct ModifyNameEvent {
    QString time;
    QString name;
};
// Batch mode on or off.
struct EditStateEvent {};
// The select-all box was flipped to `selectAll`.
struct SelectAllEvent {
    bool selectAll = false;
};
struct SingleSelectEvent {
    QString time;
    bool select = false;
};
struct BatchDeleteEvent {
    QList<HistoryListItem> items;
};
