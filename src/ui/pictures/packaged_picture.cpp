#include "ui/pictures/packaged_picture.h"

#include <QImageReader>

QPixmap packagedPicture(const QString &path)
{
    QImageReader reader(path, path.endsWith(QLatin1String(".png"), Qt::CaseInsensitive) ? "png" : QByteArray());
    reader.setAutoDetectImageFormat(reader.format().isEmpty());
    return QPixmap::fromImage(reader.read());
}

QIcon packagedIcon(const QString &path)
{
    return QIcon(path);
}
