#pragma once

#include "core/json.h"

#include <QString>
#include <QStringList>

// What the script client needs of the login data (held by the main window's account state,
// stored in the preferences for tool windows).
class IScriptBaseInfoSource {
public:

    struct BaseInfo {
        int versionJsx = 0;     // version of the script library on the CDN
        QStringList jsxList;    // the library's files on the CDN (plain names)
        Json cmds = Json::object(); // a script call per command name, replacing the built-in one
    };

    virtual ~IScriptBaseInfoSource() = default;
    virtual BaseInfo baseInfo() const = 0;
    // The CDN base address of the login data (ends with "/"). Throws when none was ever stored.
    virtual QString cdnDomain() const = 0;
};
