#pragma once

#include "core/json_fwd.h"
#include "model/prompt_word_list_item.h"

#include <QList>

// One page of a prompt library list.
class PromptWordList {
public:
    QList<PromptWordListItem> list;
    qint64 pageSize = 0;

    static PromptWordList fromJson(const Json &map);
    Json toJson() const;
    bool operator==(const PromptWordList &) const = default;
};
