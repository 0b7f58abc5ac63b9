#pragma once

#include "core/json_fwd.h"

#include <QString>

// One prompt word: `key` is the text that stands in the prompt (it may itself hold commas),
// `name` the label shown on its chip, `level` the weight the user gave it.
class PromptWordListItem {
public:
    qint64 id = 0;
    int level = 0;
    QString key;
    QString name;

    static PromptWordListItem fromJson(const Json &map);
    Json toJson() const;
    bool operator==(const PromptWordListItem &) const = default;
};
