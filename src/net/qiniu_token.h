#pragma once

#include "core/json_fwd.h"

#include <QString>

// The CDN access of the login answer. `token` is a secret; `domain` is the CDN base address.
struct QiniuToken {
    QString token;
    qint64 expired = 0;
    QString domainBase;
    QString domainDir;
    QString domain;

    static QiniuToken fromJson(const Json &json);
    Json toJson() const;
};
