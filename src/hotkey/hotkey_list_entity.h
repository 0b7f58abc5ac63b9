#pragma once

#include "core/json_fwd.h"
#include "hotkey/hotkey_item_entity.h"

#include <QList>

// The user's whole set of hot keys, in display order.
struct HotkeyListEntity {
    QList<HotkeyItemEntity> list;

    static HotkeyListEntity newEntity() { return {}; }
    // New records with the same values.
    HotkeyListEntity clone() const { return *this; }

    Json toJson() const;
    // The file's object. A record with a value of the wrong type is left out and counted in
    // `skipped`; a "list" that is not a list throws std::invalid_argument.
    static HotkeyListEntity fromJson(const Json &json, int *skipped = nullptr);
};
