#pragma once

#include "core/json.h"
#include "model/download_ext_url.h"

#include <QString>
#include <QStringList>

// The account's base data of the login answer: script library version and calls, web site,
// forbidden-word list version and plug-in downloads. Read leniently.
struct BaseInfo {
    qint64 versionJsx = 0;
    QString webUrl;
    QStringList jsxList;
    Json cmds = Json::object();
    qint64 forbiddenWordV = 0;
    DownloadExtUrl downloadExtUrl;

    static BaseInfo fromJson(const Json &json);
    Json toJson() const;
};
