#pragma once

#include "photoshop/photoshop_item.h"

#include <QString>

#include <optional>

struct PhotoShopSettingInitEvent {};
struct PhotoShopSettingRefreshEvent {};

// The add button (no entry) or a tile's edit icon (its entry, row and current mark).
struct AddOrModifyPSEvent {
    bool current = false;
    std::optional<PhotoshopItem> entry;
    int index = -1;
};

// The installation dialog's save of a new installation.
struct SaveAddConfigEvent {
    bool current = false;
    PhotoshopItem entry;
};

// The installation dialog's save of an existing one: the edited copy, and the row and path the
// edit began with (the entry in the list is left alone until the save).
struct SaveModifyConfigEvent {
    bool current = false;
    int index = -1;
    QString originalPath;
    PhotoshopItem entry;
};

// The installation dialog's delete button; the deletion waits for the confirmation.
struct DeleteEvent {
    int index = -1;
    PhotoshopItem entry;
};
struct DeleteConfirmedEvent {
    int index = -1;
};

// A tap on a tile.
struct ChangeCurrentEvent {
    QString name;
    int index = -1;
};
