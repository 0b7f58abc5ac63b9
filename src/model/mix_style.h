#pragma once

#include "core/json_fwd.h"
#include "model/pic_item.h"

#include <QList>

// The style list of art fusion.
class MixStyle {
public:
    QList<PicItem> list;

    // Typed: "list" must be present and a list.
    static MixStyle fromJson(const Json &map);
    Json toJson() const;
    bool operator==(const MixStyle &) const = default;
};
