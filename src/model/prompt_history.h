#pragma once

#include "core/json_fwd.h"
#include "model/history_list_item.h"

#include <QList>

// The content of the prompt history file, newest entry first.
class PromptHistory {
public:
    QList<HistoryListItem> historyList;

    // Typed: "history_list" must be a list of objects.
    static PromptHistory fromJson(const Json &map);
    Json toJson() const;
    bool operator==(const PromptHistory &) const = default;
};
