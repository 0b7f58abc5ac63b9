#pragma once

#include "core/json_fwd.h"

#include <QString>

// The login data of the main window that tool windows ask for, from the account state. Without it
// the lists are empty, there is no private host and the CDN domain is unknown.
class IAccountDataSource {
public:
    virtual ~IAccountDataSource() = default;
    // JSON lists of the records' JSON forms, in the stored order.
    virtual Json artFontStyleList() const = 0;   // [{"name", "id"}]
    virtual Json promptTypeList() const = 0;     // [{"id", "name", "sub": [{"id", "name"}]}]
    // The CDN token's domain. Throws when no login data was ever stored, so that the tool window
    // falls back to its built-in CDN base.
    virtual QString qiniuDomain() const = 0;
    // The group engine's host; empty without login data.
    virtual QString privateHost() const = 0;
};
