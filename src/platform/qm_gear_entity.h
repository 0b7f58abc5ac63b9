#pragma once

#include "core/json.h"

#include <QList>
#include <QString>

// One threshold of an ad-value gear list, and whether it was reported already.
struct QMGearEntity {
    double threshold = 0;
    bool submitted = false;

    static QMGearEntity fromJson(const Json &json);
    Json toJson() const;
    QString toString() const;

    // The stored list text; empty when the text is empty, not a list or an empty list.
    static QList<QMGearEntity> listFromText(const QString &text);
    static QString listToText(const QList<QMGearEntity> &gears);
};
