#pragma once

#include "core/json_fwd.h"
#include "model/history_list_item.h"

#include <QList>

// The content of the prompt history file, newest entry first.
class PromptHistory {
public:
    QList<HistoryListItem> historyList;

    // Typed: "history_list" must be a list of objects. Only its first `limit` entries are read.
    static PromptHistory fromJson(const Json &map, qsizetype limit = -1);
    Json toJson() const;
    bool operator==(const PromptHistory &) const = default;
};
