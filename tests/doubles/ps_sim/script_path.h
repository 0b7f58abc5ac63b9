#pragma once

#include <QString>

// How ExtendScript's File and Folder read a path text: "%xx" sequences are decoded (the path is
// URI notation), "~" is the home folder, and a relative path hangs off the current folder.
namespace ScriptPath {

QString resolve(const QString &path);

} // namespace ScriptPath
