#pragma once

#include "core/json.h"

#include <QString>

#include <optional>

// One advertisement report of the native side: what happened to which ad.
struct AdlogInfo {
    struct Data {
        // Two decimals at most: the native side reports more than the estimate can use.
        double price = 0;
        QString adTag;
        QString adType;
        QString adVendor;
        QString event;
        QString posId;
        QString slot;
        std::optional<QString> platformId;
    };

    std::optional<QString> code;
    std::optional<Data> data;
    std::optional<QString> msg;
    std::optional<bool> urlEncoder;

    // Throws std::invalid_argument when the text is not a JSON object, the data lacks one of its
    // six texts, or its price is not a number.
    static AdlogInfo fromText(const QString &text);
    static AdlogInfo fromJson(const Json &json);
    // "code", "data" (left out when there is none), "msg", "urlEncoder".
    Json toJson() const;
};
