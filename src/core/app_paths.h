#pragma once

#include <QString>

// The program's folders. Each can be moved by environment so that tests and the demo run apart:
// PIXVANE_DATA_DIR (application-support folder, which holds the preferences, "Usr" and
// "Download"), PIXVANE_DOWNLOAD_DIR (the system downloads folder).
namespace AppPaths {

// Creates the folder when missing; folders the program makes are user-only, and the data folder
// is made user-only also when it existed before.
QString applicationSupportDir();
QString downloadsDir();
QString preferencesFile();

// Creates `path` and its missing parents, user-only. True when the folder exists afterwards.
bool ensureDir(const QString &path);

} // namespace AppPaths
