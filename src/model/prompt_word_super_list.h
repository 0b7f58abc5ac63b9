#pragma once

#include "core/json_fwd.h"
#include "model/prompt_word_list_item.h"

#include <QList>

// One loaded tab of the prompt library, as the prompt words window keeps it.
class PromptWordSuperList {
public:
    QList<PromptWordListItem> list;
    bool hasMore = false;
    qint64 page = 0;
    bool isSuc = false;

    static PromptWordSuperList fromJson(const Json &map);
    Json toJson() const;
    bool operator==(const PromptWordSuperList &) const = default;
};
