/*
 * Reads pictures from a path whole, or scaled for a display's pixel ratio.
 */
#include "ui/pictures/packaged_picture.h"

#include <QGuiApplication>
#include <QImageReader>

QPixmap packagedPicture(const QString &path)
{
    // A ".png" path in any letter case names the format, which turns detection off; for other
    // paths it stays on.
    QImageReader reader(path, path.endsWith(QLatin1String(".png"), Qt::CaseInsensitive) ? "png" : QByteArray());
    reader.setAutoDetectImageFormat(reader.format().isEmpty());
    return QPixmap::fromImage(reader.read());
}

QIcon packagedIcon(const QString &path)
{
    return QIcon(path);
}

QPixmap packagedPicture(const QString &path, QSize size, qreal pixelRatio, Qt::AspectRatioMode mode)
{
    QPixmap picture = packagedPicture(path);
    if (picture.isNull() || size.isEmpty())
        return picture;
    const qreal ratio = pixelRatio > 0 ? pixelRatio : (qGuiApp ? qGuiApp->devicePixelRatio() : 1.0);
    // 24x24 at ratio 2 scales within 48x48 pixels, then the ratio makes it draw as 24x24.
    picture = picture.scaled((QSizeF(size) * ratio).toSize(), mode, Qt::SmoothTransformation);
    picture.setDevicePixelRatio(ratio);
    return picture;
}
