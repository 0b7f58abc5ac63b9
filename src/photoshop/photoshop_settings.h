#pragma once

#include <QString>

// Settings of the Photoshop link that the environment can move:
//   PIXVANE_JSX_DIR  the development script folder: in a build that is not a release build, a
//                    script file found there replaces the packaged one. Only an absolute path
//                    counts; the working folder is never searched.
class PhotoshopSettings {
public:
    // The development script folder, or empty when unset or not absolute.
    static QString developmentScriptDir();
    // The folder that holds every generation's export folder ("<support>/export/").
    static QString exportRoot();
};
