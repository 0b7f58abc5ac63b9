#pragma once

#include "core/json_fwd.h"

#include <QString>

#include <optional>

// The user record every window keeps in the preferences ("key_user_info"). The token field is
// written empty there: the login token itself lives in the secret store.
struct LocalUserInfo {
    std::optional<QString> token;
    std::optional<QString> uuid;
    std::optional<qint64> createTime;

    // Each value must be of its type or null.
    static LocalUserInfo fromJson(const Json &json);
    Json toJson() const;
};
