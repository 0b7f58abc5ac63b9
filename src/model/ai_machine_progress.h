/*
 * Declares the record of a machine's answer, with JSON conversion both ways and member-by-member
 * comparison.
 */
#pragma once

#include "core/json_fwd.h"

#include <QString>
#include <QStringList>

// The answer of a generation machine.
class AIMachineProgress {
public:
    QString taskId;
    // An object or array sent as an element is held here as its JSON dump.
    QStringList images;
    qint64 progress = 0;

    static AIMachineProgress fromJson(const Json &map);
    Json toJson() const;
    bool operator==(const AIMachineProgress &) const = default;
};
