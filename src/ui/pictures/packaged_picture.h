#pragma once

#include <QPixmap>
#include <QString>

// A picture the program ships (the PNGs of the packaged assets), read by Qt's own PNG reader.
// Reading by file name lets Qt probe every image-format plugin, which loads them all (and the SVG
// module with them): about 15 ms and a few MB before the first frame of a window that shows no
// other kind of picture.
QPixmap packagedPicture(const QString &path);
