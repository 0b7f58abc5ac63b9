#pragma once

#include <QString>

// Paths of the assets shipped with the program, relative to the asset root (the folder that holds
// "assets/"). They are the paths the language tables and the views name; the asset root turns them
// into files (I18N::assetFile).
namespace AssetX {

// "assets/json/" followed by `path`.
QString jsonPath(const QString &path);
// "assets/image/" followed by `path`, or by the language folder, "/" and `path` when one is given.
QString imagePath(const QString &path, const QString &langFolder = {});

} // namespace AssetX
