#pragma once

#include "core/json_fwd.h"
#include "model/image_list_item.h"

#include <QList>

// The content of a result history file (art fusion, expand): {"list": [...]}, newest first.
class GenerateHistory {
public:
    QList<ImageListItem> list;

    // Typed: "list" must be present and a list. Only its first `limit` items are read.
    static GenerateHistory fromJson(const Json &map, qsizetype limit = -1);
    Json toJson() const;
    bool operator==(const GenerateHistory &) const = default;
};
