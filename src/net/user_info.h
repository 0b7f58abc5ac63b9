#pragma once

#include "core/json_fwd.h"

#include <QString>

// The user of the login answer. `token` is the login token, a secret; `code` is the user's own
// invitation code.
struct UserInfo {
    QString token;
    QString uuid;
    QString code;
    qint64 createTime = 0;

    static UserInfo fromJson(const Json &json);
    Json toJson() const;
};
