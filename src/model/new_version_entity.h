#pragma once

#include "core/json_fwd.h"

#include <QString>

// The answer of the version check. Read leniently: the backend's fields drift between releases,
// and a wrong type must not cost the user the upgrade dialog.
class NewVersionEntity {
public:
    QString versionName;
    int versionValue = 0;
    QString title;
    QString confirmText;
    QString cancelText;
    QString completeText;
    QString md5;
    QString url;
    QString infoCode;
    int forceUpdate = 0;  // 1: the update cannot be declined
    bool loadData = false;
    int needWifi = 0;
    int type = 0;
    int homepage = 0;     // not 0: the main page's start-up check shows the dialog

    static NewVersionEntity fromJson(const Json &map);
    Json toJson() const;
    bool operator==(const NewVersionEntity &) const = default;
};
