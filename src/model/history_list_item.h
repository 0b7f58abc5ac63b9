#pragma once

#include "core/json_fwd.h"
#include "model/prompt_word_list_item.h"

#include <QList>
#include <QString>

// One entry of the prompt history. `time` (ms since the epoch, as text) identifies the entry.
class HistoryListItem {
public:
    QList<PromptWordListItem> promptArr;
    QString name;  // given by the user; empty when new
    QString time;
    QList<PromptWordListItem> negativePromptArr;

    // Typed: both word lists must be present lists of objects; name and time texts or null.
    static HistoryListItem fromJson(const Json &map);
    Json toJson() const;
    bool operator==(const HistoryListItem &) const = default;
};
