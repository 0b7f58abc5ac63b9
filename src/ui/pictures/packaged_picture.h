#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

// The pictures the program ships (the PNGs of the packaged assets, in its resources), and only
// those, are read here rather than through the way in for pictures from outside (PictureRegion):
// they are the program's own, small, and read on the window's thread as it builds its widgets.
// The input doors check (cmake/InputDoors.cmake) allows these readers here and nowhere else.

// A packaged picture, read by Qt's own PNG reader. Reading by file name lets Qt probe every
// image-format plugin, which loads them all (and the SVG module with them): about 15 ms and a few
// MB before the first frame of a window that shows no other kind of picture.
QPixmap packagedPicture(const QString &path);

// A packaged picture to be shown at `size` (logical pixels, fitted by `mode`) with the pixels a
// display of `pixelRatio` has there: sharp at 200 %, where a picture cut to its logical size would be
// drawn twice as large from half the pixels. Without a ratio, the highest of the screens' ratios.
QPixmap packagedPicture(const QString &path, QSize size, qreal pixelRatio = 0,
                        Qt::AspectRatioMode mode = Qt::KeepAspectRatio);

// A packaged picture as an icon, which reads it when a size of it is first asked for.
QIcon packagedIcon(const QString &path);
